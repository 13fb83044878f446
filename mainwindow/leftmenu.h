#pragma once

#include "requestsender.h"
#include "sessiondata.h"

#include <QList>
#include <QObject>

class QToolButton;
class QVBoxLayout;
class QWidget;

// The server's menu in the window's left column: one button per top-level entry, a pop-up sub-menu for an
// entry with children, and each button's icon from the web application's domain. A long menu scrolls.
class LeftMenu final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LeftMenu)
public:
    static constexpr qint64 iconSizeCap = 1024 * 1024;

    // menu holds the buttons in its layout; it is put into a scroll area in column's layout.
    LeftMenu(QWidget *column, QWidget *menu);

    // Replaces the buttons with the entries of root, and asks for their icons.
    void build(const MenuNode &root);
    void hide();
    void setIconTimeout(int milliseconds) { m_iconRequests.setTransferTimeout(milliseconds); }

signals:
    // An entry of the web application, to open as a tab.
    void pageRequested(const VDMenuItem &item);
    // An entry marked blank, to open outside the client.
    void windowRequested(const QString &url);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void clear();
    QToolButton *createButton(const MenuNode &node);
    void requestIcons(const QList<int> &functionIds);
    void buttonClicked(QToolButton *button, const MenuNode &node);
    static void popUpSubMenu(QToolButton *button);

    QWidget *m_menu;
    QVBoxLayout *m_layout;
    QList<QToolButton *> m_buttons;
    RequestSender m_iconRequests;
    int m_build = 0;
};
