#pragma once

#include "requestsender.h"
#include "sessiondata.h"

#include <QList>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <utility>

class QToolButton;
class QWidget;

// The server's menu in the window's left column: one button per top-level entry, a pop-up sub-menu for an
// entry with children, and each button's icon from the web application's domain. A long menu scrolls; it is
// built a slice at a time, so the window keeps answering, and its icons come top down, a few at a time. The
// buttons are placed one under the other by hand: a layout would place all of them again for every slice.
class LeftMenu final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LeftMenu)
public:
    static constexpr qint64 iconSizeCap = 1024 * 1024;
    // Buttons made in one turn of the event loop.
    static constexpr int buttonsPerSlice = 50;
    static constexpr QSize buttonSize{120, 40};
    // Icon requests on their way at once: what a network manager sends side by side to one host. The rest
    // wait their turn here, where waiting does not count against their time-out.
    static constexpr int iconsAtOnce = 6;

    // menu holds the buttons, placed with its layout's margins and spacing (the layout itself goes); it is put
    // into a scroll area in column's layout.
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
    void buildSlice(int build);
    void requestIcons();
    void buttonClicked(QToolButton *button, const MenuNode &node);
    static void popUpSubMenu(QToolButton *button);

    QRect placeOf(qsizetype index) const;

    QWidget *m_menu;
    QMargins m_margins;
    int m_spacing = 0;
    QList<QToolButton *> m_buttons;
    // The entries of the latest build still to be made into buttons, from m_nextEntry on.
    QList<MenuNode> m_entries;
    qsizetype m_nextEntry = 0;
    // Buttons whose icon is still to be asked for, top down, with the entry's function id.
    QList<std::pair<QPointer<QToolButton>, int>> m_iconQueue;
    int m_iconsInFlight = 0;
    RequestSender m_iconRequests;
    int m_build = 0;
};
