#include "leftmenu.h"

#include "endpoints.h"
#include "leftverdmenu.h"
#include "logging.h"
#include "replyvalue.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QNetworkReply>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

LeftMenu::LeftMenu(QWidget *column, QWidget *menu)
    : QObject(menu)
    , m_menu(menu)
    , m_layout(qobject_cast<QVBoxLayout *>(menu->layout()))
    , m_iconRequests(this)
{
    m_iconRequests.setTransferTimeout(10000);
    // A long menu scrolls instead of squeezing its buttons.
    auto *scroll = new QScrollArea(column);
    scroll->setObjectName(QStringLiteral("leftMenuScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->layout()->replaceWidget(menu, scroll);
    scroll->setWidget(menu);
}

void LeftMenu::hide()
{
    m_menu->hide();
}

void LeftMenu::clear()
{
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_buttons.clear();
}

void LeftMenu::build(const MenuNode &root)
{
    m_menu->hide();
    clear();
    ++m_build;
    QList<int> iconIds;
    for (const MenuNode &node : root.children) {
        QToolButton *button = createButton(node);
        m_layout->addWidget(button);
        m_buttons.append(button);
        iconIds.append(node.functionId);
    }
    m_layout->addStretch();
    m_menu->show();
    requestIcons(iconIds);
}

QToolButton *LeftMenu::createButton(const MenuNode &node)
{
    auto *button = new QToolButton(m_menu);
    button->setText(u' ' + node.functionName);
    // The space only sets the text off its icon; a screen reader reads the entry's own name.
    button->setAccessibleName(node.functionName);
    button->setCheckable(false);
    QFont font = button->font();
    font.setPixelSize(13);
    button->setFont(font);
    button->setFixedSize(120, 40);
    button->setLayout(new QHBoxLayout);
    button->setIconSize(QSize(30, 30));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    if (!node.children.isEmpty()) {
        // The sub-menu belongs to the button: a later build deletes both.
        auto *menu = new LeftVerdMenu(button);
        menu->m_pOwnerButton = button;
        for (const MenuNode &child : node.children) {
            const VDMenuItem item = child;
            connect(menu->addAction(child.functionName), &QAction::triggered, this, [this, item] {
                qCDebug(lcMainWindow).noquote() << "menu entry:" << item.functionName;
                emit pageRequested(item);
            });
        }
        button->setMenu(menu);
        button->setPopupMode(QToolButton::DelayedPopup);
        button->installEventFilter(this);
    }
    connect(button, &QToolButton::clicked, this, [this, button, node] { buttonClicked(button, node); });
    return button;
}

void LeftMenu::buttonClicked(QToolButton *button, const MenuNode &node)
{
    qCDebug(lcMainWindow).noquote() << "menu button:" << node.functionName;
    if (!node.children.isEmpty())
        popUpSubMenu(button);
    else if (node.isBlank == 0)
        emit pageRequested(node);
    else
        emit windowRequested(node.url);
}

void LeftMenu::popUpSubMenu(QToolButton *button)
{
    auto *menu = qobject_cast<LeftVerdMenu *>(button->menu());
    if (!menu)
        return;
    const QPoint corner = button->mapToGlobal(QPoint(0, 0));
    const QPoint at(corner.x() + button->width() - 2, corner.y());
    menu->move(at);
    menu->popup(at);
    menu->highlightOwner(true);
}

bool LeftMenu::eventFilter(QObject *watched, QEvent *event)
{
    // Only buttons with a sub-menu are watched: it opens as the pointer enters them.
    if (event->type() == QEvent::Enter)
        popUpSubMenu(static_cast<QToolButton *>(watched));
    return false;
}

void LeftMenu::requestIcons(const QList<int> &functionIds)
{
    // All icons are asked for at once; each fills its button when it arrives. Replies to an older build are
    // dropped, and a button deleted meanwhile is never touched.
    const QString domain = getEndpointUrl(QStringLiteral("Acc.mainDomainUrl"));
    const int build = m_build;
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        const QNetworkRequest request(
            QUrl(QStringLiteral("%1/Image/App/Default/menuicon_3%2.png").arg(domain).arg(functionIds[i])));
        QNetworkReply *reply = m_iconRequests.get(request, iconSizeCap);
        QPointer<QToolButton> button = m_buttons[i];
        connect(reply, &QNetworkReply::finished, this, [this, reply, button, build] {
            const ReplyRelease release(reply);
            if (build != m_build || !button)
                return;
            QPixmap icon;
            icon.loadFromData(reply->readAll());
            icon.setDevicePixelRatio(0.8);
            button->setIcon(icon);
        });
    }
}
