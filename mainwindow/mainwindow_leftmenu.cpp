// The main window's left menu: one button per top-level entry of the server's menu, a pop-up sub-menu for
// entries with children, and each button's icon from the web application's domain.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "endpoints.h"
#include "globaldata.h"
#include "leftverdmenu.h"
#include "logging.h"
#include "replyvalue.h"
#include "secretmask.h"
#include "verdowebview.h"

#include <QEvent>
#include <QNetworkReply>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>

// The scroll area first takes over the layout slot of leftMenuWidget, and only then adopts that
// widget as its content. In the other order, setWidget would already have moved the widget out of
// the layout and replaceWidget would find nothing to replace. Other code can go on hiding, showing
// and filling leftMenuWidget as before.
void MainWindow::setUpLeftMenu()
{
    // A long menu scrolls instead of squeezing its buttons.
    auto *scroll = new QScrollArea(ui->leftWidget);
    scroll->setObjectName(QStringLiteral("leftMenuScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->verticalLayoutLeft->replaceWidget(ui->leftMenuWidget, scroll);
    scroll->setWidget(ui->leftMenuWidget);
    m_iconRequests.setTransferTimeout(m_timings.menuIconTimeoutMs);
}

// Finds the menu entry by the button's caption, since the button holds no link to its node.
// Trimming removes the space createMenuButton puts in front: " Reports" is looked up as "Reports".
// With two entries of the same name the first one wins. The result points into
// m_menuRoot.children, so it must not be kept across a change of that list.
const MenuNode *MainWindow::topLevelNodeFor(const QToolButton *button) const
{
    const QString name = button->text().trimmed();
    for (const MenuNode &node : m_pGlobalData->m_menuRoot.children) {
        if (node.functionName == name)
            return &node;
    }
    return nullptr;
}

void MainWindow::clearLeftMenu()
{
    const int itemCount = ui->verticalLayoutMenu->count();
    for (int i = 0; i < itemCount; ++i) {
        // Taking an item shifts the rest down, so index 0 is right on each pass and the count is
        // read once beforehand.
        QLayoutItem *item = ui->verticalLayoutMenu->takeAt(0);
        // The stretch that buildLeftMenu adds at the end has no widget; only its layout item is
        // deleted.
        if (QWidget *widget = item->widget()) {
            // Dropped from the list before the delete, so that m_ownedObjects keeps no pointer to
            // a dead button.
            m_ownedObjects.removeOne(widget);
            delete widget;
        }
        delete item;
    }
    m_menuButtons.clear();
}

QToolButton *MainWindow::createMenuButton(const MenuNode &node)
{
    auto *button = new QToolButton();
    m_ownedObjects.append(button);
    // The leading space sets the caption off from the icon; topLevelNodeFor relies on trimming it
    // away again.
    button->setText(u' ' + node.functionName);
    button->setCheckable(false);
    QFont font = button->font();
    font.setPixelSize(13);
    button->setFont(font);
    button->setFixedSize(120, 40);
    button->setLayout(new QHBoxLayout);
    button->setIconSize(QSize(30, 30));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    if (!node.children.isEmpty()) {
        auto *menu = new LeftVerdMenu(this);
        menu->m_pOwnerButton = button;
        for (const MenuNode &child : node.children) {
            QAction *action = menu->addAction(child.functionName);
            // The action carries its own copy of the entry, so menuActionsSlot needs no search in
            // the menu tree.
            action->setData(QVariant::fromValue(VDMenuItem(child)));
            connect(action, &QAction::triggered, this, &MainWindow::menuActionsSlot);
        }
        // The sub-menu goes with its button when a later build replaces the buttons.
        connect(button, &QObject::destroyed, menu, &QObject::deleteLater);
        button->setMenu(menu);
        // With DelayedPopup a short click still emits clicked, which menuClickedSlot needs; Qt
        // opens the menu by itself only when the button is held down.
        button->setPopupMode(QToolButton::DelayedPopup);
    }
    connect(button, &QToolButton::clicked, this, &MainWindow::menuClickedSlot);
    button->installEventFilter(this);
    return button;
}

// Rebuilds the whole menu from m_menuRoot. It stays hidden while the buttons are replaced, and the
// icons are asked for last, once all buttons exist.
void MainWindow::buildLeftMenu()
{
    ui->leftMenuWidget->hide();
    clearLeftMenu();
    // Raised before requestMenuIcons captures it, so that icon replies still under way for the
    // previous buttons no longer match.
    ++m_menuBuild;

    // Runs parallel to m_menuButtons: requestMenuIcons pairs the two lists by index, so both must
    // grow together.
    QList<int> iconIds;
    for (const MenuNode &node : std::as_const(m_pGlobalData->m_menuRoot.children)) {
        QToolButton *button = createMenuButton(node);
        ui->verticalLayoutMenu->addWidget(button);
        m_menuButtons.append(button);
        iconIds.append(node.functionId);
    }
    ui->verticalLayoutMenu->addStretch();
    ui->leftMenuWidget->show();
    // Ends the lock that on_comboBox_currentIndexChanged puts on the selector during a switch.
    ui->comboBox->setEnabled(true);
    requestMenuIcons(m_menuButtons, iconIds);
}

void MainWindow::requestMenuIcons(const QList<QToolButton *> &buttons, const QList<int> &functionIds)
{
    // All icons are asked for at once; each fills its button when it arrives. Replies to an older build are
    // dropped, and a button deleted meanwhile is never touched.
    const QString domain = getEndpointUrl(QStringLiteral("Acc.mainDomainUrl"));
    const int build = m_menuBuild;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        // The 3 is part of the fixed file name and the id follows it directly: id 12 asks for
        // menuicon_312.png.
        const QNetworkRequest request(
            QUrl(QStringLiteral("%1/Image/App/Default/menuicon_3%2.png").arg(domain).arg(functionIds[i])));
        QNetworkReply *reply = m_iconRequests.get(request, menuIconSizeCap);
        QPointer<QToolButton> button = buttons[i];
        connect(reply, &QNetworkReply::finished, this, [this, reply, button, build] {
            const ReplyRelease release(reply);
            if (build != m_menuBuild || !button)
                return;
            QPixmap icon;
            // If the request failed or the data is no image, the pixmap stays null and the button
            // shows its text alone.
            icon.loadFromData(reply->readAll());
            // A ratio below 1 enlarges the picture: 24 pixels count as 24 / 0.8 = 30 units, the
            // icon size set in createMenuButton.
            icon.setDevicePixelRatio(0.8);
            button->setIcon(icon);
        });
    }
}

// Opens the sub-menu on hover, without a click. Events other than Enter, objects that are not
// current menu buttons, and entries without children are ignored.
void MainWindow::popUpSubMenuOnEnter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Enter)
        return;
    auto *button = qobject_cast<QToolButton *>(watched);
    if (!button || !m_menuButtons.contains(button))
        return;
    const MenuNode *node = topLevelNodeFor(button);
    auto *menu = qobject_cast<LeftVerdMenu *>(button->menu());
    if (!node || node->children.isEmpty() || !menu)
        return;
    const QPoint corner = button->mapToGlobal(QPoint(0, 0));
    // Overlaps the button's right edge by 2 pixels, leaving no gap for the pointer to cross: a
    // button 120 wide at x = 100 gets its menu at x = 218, level with its top.
    const QPoint at(corner.x() + button->width() - 2, corner.y());
    menu->move(at);
    menu->popup(at);
    menu->highlightOwner(true);
}

void MainWindow::menuActionsSlot()
{
    auto *action = qobject_cast<QAction *>(sender());
    const VDMenuItem item = action ? action->data().value<VDMenuItem>() : VDMenuItem();
    qCDebug(lcMainWindow).noquote() << item.functionName + QStringLiteral(" triggerred!");
    CreateNewTab(item);
}

// An entry with children opens its sub-menu, one with isBlank 0 becomes a tab, and any other opens
// in a window of its own. The children are tested first, so a parent entry's own url is not
// followed.
void MainWindow::menuClickedSlot()
{
    auto *button = qobject_cast<QToolButton *>(sender());
    if (!button)
        return;
    const MenuNode *node = topLevelNodeFor(button);
    qCDebug(lcMainWindow).noquote() << button->text() + QStringLiteral(" triggerred!");
    if (!node)
        return;
    if (!node->children.isEmpty()) {
        if (QMenu *menu = button->menu()) {
            const QPoint corner = button->mapToGlobal(QPoint(0, 0));
            menu->move(corner.x() + button->width() - 2, corner.y());
            emit ShowLeftSubMenu(menu);
        }
    } else if (node->isBlank == 0) {
        CreateNewTab(VDMenuItem(*node));
    } else {
        const QString address =
            SiteRules::handOffAddress(m_siteHosts, node->url, m_pGlobalData->m_userToken.m_accessToken);
        // The address may carry the access token, so it is logged in masked form.
        qCDebug(lcMainWindow).noquote() << "menu url:" << SecretMask::url(address);
        m_pWebView->openWindow(address);
    }
}

// Expects a menu that is already in position, as menuClickedSlot leaves it before emitting
// ShowLeftSubMenu. Null or an object that is not a menu does nothing.
void MainWindow::toShowLeftSubMenu(QObject *menu)
{
    qCDebug(lcMainWindow) << "toShowLeftSubMenu ";
    if (auto *popup = qobject_cast<QMenu *>(menu))
        popup->show();
}
