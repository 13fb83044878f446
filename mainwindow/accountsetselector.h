#pragma once

#include "backoff.h"

#include <QObject>
#include <QTimer>

class QComboBox;
class QLabel;
struct SessionState;

// The account-set selector in the title strip and the period beside it: the list from the server, the switch
// to the set the user picks, and asking for the list again while the server has no current set.
class AccountSetSelector final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountSetSelector)
public:
    AccountSetSelector(QComboBox *sets, QLabel *period, const SessionState &session);

    // Shows the list the service has read into the session's state.
    void fill();
    // The switch went through, or failed with the server keeping the set it had; either way the user may
    // choose again.
    void switchDone();
    void switchFailed();
    void setEnabled(bool enabled);

signals:
    void switchRequested(int setId);
    // The first list names the server's current set; the switch to it follows at once.
    void firstSetNamed();
    void listRequested();
    // The server has no current set for the user: the menu has nothing to show.
    void noCurrentSet();
    // The entry that says there is no set was chosen: the page for making one.
    void defaultPageRequested();

private:
    void chosen(int index);

    QComboBox *m_sets;
    QLabel *m_period;
    const SessionState &m_session;
    bool m_firstFill = true;
    // The set the last switch from here asked for; 0 until the first.
    int m_switchingSetId = 0;
    Backoff m_listRetry = RetryPolicies::current().sessionData;
    QTimer m_listRetryTimer;
};
