/*
 * Builds two menus from lists of entry texts and sends each choice through one handler, which
 * finds the action by comparing the text. The handler opens a dialog itself or emits a signal, so
 * pages, signing out and quitting are carried out by whoever is connected. User details arrive
 * separately and change only the name and picture, never the menus.
 */
#include "sessionmenus.h"

#include "aboutdialog.h"
#include "globaldata.h"
#include "settingssecondverdialog.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>

SessionMenus::SessionMenus(QWidget *window, const Widgets &widgets, GlobalData *globalData,
                           const QString &mainDomainUrl)
    : QObject(window)
    , m_window(window)
    , m_widgets(widgets)
    , m_data(globalData)
    , m_mainDomainUrl(mainDomainUrl)
{
    // The entry's text is both its label and its key: a text changed here must be changed in
    // chosen() too, or the entry does nothing.
    const auto menuOf = [this](QPushButton *button, const QStringList &entries) {
        // One menu for the whole run, however often pages ask for the user's details again.
        auto *menu = new QMenu(m_window);
        for (const QString &entry : entries)
            connect(menu->addAction(entry), &QAction::triggered, this, [this, entry] { chosen(entry); });
        button->setMenu(menu);
    };
    menuOf(widgets.settings, {QStringLiteral("设置"), QStringLiteral("分录大全"), QStringLiteral("查询导航"),
                              QStringLiteral("关于Verdo云财务软件")});
    menuOf(widgets.userName, {QStringLiteral("个人设置"), QStringLiteral("退出登录"), QStringLiteral("退出")});
    // The user menu opens under the name, which is a flat button of any width.
    connect(widgets.userName, &QPushButton::clicked, this, [button = widgets.userName] {
        // The button's lower left corner in screen coordinates, which exec() expects.
        button->menu()->exec(button->mapToGlobal(QPoint(0, button->height())));
    });
}

void SessionMenus::showUser(const UserInfo &user)
{
    m_widgets.userName->setText(user.NikeName);
    // The picture comes as base64 text. Without one the label keeps what it shows, while the name
    // is already updated.
    const QString head = user.ExtraData.value(QStringLiteral("HeadImg"));
    if (head.isEmpty())
        return;
    QPixmap picture;
    picture.loadFromData(QByteArray::fromBase64(head.toUtf8()));
    m_widgets.userPicture->clear();
    m_widgets.userPicture->setPixmap(picture);
}

void SessionMenus::chosen(const QString &entry)
{
    // Only the name and address are filled in, the other fields keep their defaults; the entry's
    // text becomes the page's name.
    const auto page = [&entry](const QString &url) {
        VDMenuItem item;
        item.functionName = entry;
        item.url = url;
        return item;
    };
    if (entry == u"设置") {
        // exec() returns once the dialog is closed, so the dialog can live on the stack.
        SettingsSecondVerDialog dialog(m_data, m_window);
        dialog.exec();
    } else if (entry == u"分录大全") {
        emit pageRequested(page(QStringLiteral("/MasterPages/AccountingEntry.html?1")));
    } else if (entry == u"查询导航") {
        emit pageRequested(page(QStringLiteral("/MasterPages/MessageSearch.htm?1")));
    } else if (entry == u"关于Verdo云财务软件") {
        AboutDialog dialog(m_data);
        dialog.exec();
    } else if (entry == u"个人设置") {
        // This address gets the main domain in front, while the two pages above are passed on as
        // bare paths.
        emit pageRequested(page(m_mainDomainUrl + QStringLiteral("/Default/PersonalInfo.aspx")));
    } else if (entry == u"退出登录") {
        emit signOutRequested();
    } else if (entry == u"退出") {
        emit quitRequested();
    }
}
