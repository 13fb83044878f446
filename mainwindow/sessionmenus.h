#pragma once

#include "sessiondata.h"

#include <QObject>

class GlobalData;
class QLabel;
class QPushButton;
class QWidget;

// The user's corner of the window: the name and picture with the user menu, and the settings menu of the
// title strip. Entries that are pages of the web application are asked for as tabs.
class SessionMenus final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionMenus)
public:
    struct Widgets
    {
        QPushButton *userName;
        QLabel *userPicture;
        QPushButton *settings;
    };
    SessionMenus(QWidget *window, const Widgets &widgets, GlobalData *globalData, const QString &mainDomainUrl);

    // Shows the user details the service has read.
    void showUser(const UserInfo &user);

signals:
    void pageRequested(const VDMenuItem &item);
    void signOutRequested();
    // The program ends, the sign-in kept: on a desktop without a tray this is the only way out that keeps it.
    void quitRequested();

private:
    void chosen(const QString &entry);

    QWidget *m_window;
    Widgets m_widgets;
    GlobalData *m_data;
    QString m_mainDomainUrl;
};
