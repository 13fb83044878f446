#include "accountsetselector.h"

#include "logging.h"
#include "sessionstate.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

AccountSetSelector::AccountSetSelector(QComboBox *sets, QLabel *period, const SessionState &session)
    : QObject(sets)
    , m_sets(sets)
    , m_period(period)
    , m_session(session)
{
    sets->setItemDelegate(new QStyledItemDelegate(sets));
    sets->setCurrentIndex(-1);
    // The year and month are the server's text: never rendered as markup.
    period->setTextFormat(Qt::PlainText);
    connect(sets, &QComboBox::currentIndexChanged, this, &AccountSetSelector::chosen);
    m_listRetryTimer.setSingleShot(true);
    connect(&m_listRetryTimer, &QTimer::timeout, this, &AccountSetSelector::listRequested);
}

void AccountSetSelector::fill()
{
    const AccountSetList &list = m_session.accountSets;
    if (!isEncryptedIdPresent(m_session.encryptedSetId)) {
        emit noCurrentSet();
        m_sets->clear();
        // The placeholder is the selector's own entry, id 0: choosing it asks for the page that makes a set.
        m_sets->addItem(QStringLiteral("当前没有账套"), 0);
        m_sets->setCurrentIndex(0);
        return;
    }

    int selected = 0;
    {
        const QSignalBlocker quiet(m_sets);
        m_sets->setCurrentIndex(-1);
        m_sets->clear();
        for (int i = 0; i < list.sets.size(); ++i) {
            const AccountSetInfo &set = list.sets.at(i);
            m_sets->addItem(set.name, set.id);
            if (set.id == list.currentId)
                selected = i;
        }
    }
    if (list.currentId < 1) {
        // The server has no current set yet: ask again, spaced out, instead of at once without end.
        emit noCurrentSet();
        m_listRetryTimer.start(m_listRetry.nextDelay());
        return;
    }
    m_listRetry.reset();
    m_period->setText(QStringLiteral("%1年%2月").arg(list.currentYear, list.currentMonth));
    if (m_firstFill)
        emit firstSetNamed();
    // The first fill switches to the current set: through chosen() when the selection moves to it.
    m_sets->setCurrentIndex(selected);
    if (m_firstFill) {
        m_firstFill = false;
        m_switchingSetId = list.currentId;
        emit switchRequested(list.currentId);
    }
}

void AccountSetSelector::chosen(int index)
{
    if (index == -1)
        return;
    const int id = m_sets->itemData(index).toInt();
    if (id == 0) {
        emit defaultPageRequested();
        return;
    }
    qCDebug(lcMainWindow) << "account set chosen:" << id << "current:" << m_session.accountSets.currentId;
    if (m_switchingSetId != 0 && id == m_session.accountSets.currentId)
        return;
    m_switchingSetId = id;
    m_firstFill = false;
    m_sets->setEnabled(false);
    emit switchRequested(id);
}

void AccountSetSelector::switchDone()
{
    m_sets->setEnabled(true);
}

void AccountSetSelector::switchFailed()
{
    // The server still has the set it had: show that one, and let the user choose again.
    const int index = m_sets->findData(m_session.accountSets.currentId);
    if (index >= 0) {
        const QSignalBlocker quiet(m_sets);
        m_sets->setCurrentIndex(index);
    }
    m_sets->setEnabled(true);
}

void AccountSetSelector::setEnabled(bool enabled)
{
    m_sets->setEnabled(enabled);
}
