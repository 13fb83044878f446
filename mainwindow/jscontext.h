#pragma once

#include <QObject>
#include <QVariantList>

class PageNavigation;

// What the page's vdClient calls reach: opening pages and tabs through the window's navigation, and asking
// the session for the account-set switch, the menu, the account list and the user details again.
class JsContext final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JsContext)
public:
    JsContext(PageNavigation *navigation, QObject *parent);

    // Runs the slot a bridge call names; a call with fewer arguments than its slot reads gets empty text for
    // the missing ones, and an unknown name does nothing.
    void invoke(const QString &method, const QVariantList &arguments);

public slots:
    void receiveText(const QString &text);
    void openWindow(const QString &url);
    void setSelectedAccount(const QString &text);
    void loadMenu();
    void init();
    void showMenuMask(const QString &text);
    void closeTab(const QString &title, const QString &url);
    void createNewTab(const QString &title, const QString &url);
    void loadTopAccounstInfo();
    void loadTopUserInfo();

signals:
    void accountSwitchRequested(int setId);
    void menuRequested();
    void accountListRequested();
    void userInfoRequested();
    // The page made the user's first account set: the session starts over with it.
    void initRequested();

private:
    PageNavigation *m_navigation;
};
