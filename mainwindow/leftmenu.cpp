#include "leftmenu.h"

#include "endpoints.h"
#include "leftverdmenu.h"
#include "logging.h"
#include "replyvalue.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QNetworkReply>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

LeftMenu::LeftMenu(QWidget *column, QWidget *menu)
    : QObject(menu)
    , m_menu(menu)
    , m_iconRequests(this)
{
    m_iconRequests.setTransferTimeout(10000);
    if (QLayout *form = menu->layout()) {
        m_margins = form->contentsMargins();
        m_spacing = form->spacing();
        delete form;
    }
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
    qDeleteAll(std::exchange(m_buttons, {}));
    m_menu->setMinimumHeight(0);
}

QRect LeftMenu::placeOf(qsizetype index) const
{
    const QSize button = buttonSize;
    return {QPoint(m_margins.left(), m_margins.top() + int(index) * (button.height() + m_spacing)), button};
}

void LeftMenu::build(const MenuNode &root)
{
    clear();
    ++m_build;
    m_entries = root.children;
    m_nextEntry = 0;
    m_iconQueue.clear();
    m_menu->show();
    buildSlice(m_build);
}

void LeftMenu::buildSlice(int build)
{
    if (build != m_build)
        return;
    const qsizetype end = std::min(m_nextEntry + buttonsPerSlice, m_entries.size());
    for (; m_nextEntry < end; ++m_nextEntry) {
        const MenuNode &node = m_entries.at(m_nextEntry);
        QToolButton *button = createButton(node);
        button->setGeometry(placeOf(m_nextEntry));
        button->show();
        m_buttons.append(button);
        m_iconQueue.append({button, node.functionId});
    }
    // Tall enough for the buttons made so far: the scroll area scrolls over them.
    if (end > 0)
        m_menu->setMinimumHeight(placeOf(end - 1).bottom() + 1 + m_margins.bottom());
    requestIcons();
    if (m_nextEntry < m_entries.size())
        QTimer::singleShot(0, this, [this, build] { buildSlice(build); });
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
    button->setFixedSize(buttonSize);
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

void LeftMenu::requestIcons()
{
    // Each icon fills its button when it arrives. Replies to an older build are dropped, and a button deleted
    // meanwhile is never touched.
    const QString domain = getEndpointUrl(QStringLiteral("Acc.mainDomainUrl"));
    while (m_iconsInFlight < iconsAtOnce && !m_iconQueue.isEmpty()) {
        const auto [button, functionId] = m_iconQueue.takeFirst();
        if (!button)
            continue;
        const QNetworkRequest request(
            QUrl(QStringLiteral("%1/Image/App/Default/menuicon_3%2.png").arg(domain).arg(functionId)));
        QNetworkReply *reply = m_iconRequests.get(request, iconSizeCap);
        ++m_iconsInFlight;
        connect(reply, &QNetworkReply::finished, this, [this, reply, button = button, build = m_build] {
            const ReplyRelease release(reply);
            --m_iconsInFlight;
            const ReplyValue icon = readReply(reply, lcMainWindow, QStringLiteral("menu icon"));
            if (build == m_build && button && icon.succeeded()) {
                QPixmap picture;
                picture.loadFromData(icon.body);
                picture.setDevicePixelRatio(0.8);
                button->setIcon(picture);
            }
            requestIcons();
        });
    }
}
