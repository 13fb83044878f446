#pragma once

#include <QObject>

class MainWindow;

// What the page's vdClient calls reach: opening pages and tabs, switching the account set, reloading the
// menu, the account list and the user details. Its Qt parent is the main window.
class JsContext final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JsContext)
public:
    explicit JsContext(MainWindow *window);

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

private:
    MainWindow *window() const;
};
