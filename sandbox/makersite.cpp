/*
 * Answers the public web pages, the tip pictures and the news check by comparing the request's
 * route path with fixed addresses. Pages go through page(), which fills one shared template and
 * shows whether the request came with a known user's credentials. A path that matches nothing
 * gives an empty optional, so the caller can tell "not mine" from a picture that is not found.
 */
#include "makersite.h"

#include "pagetemplate.h"
#include "pictures.h"
#include "receivedrequest.h"
#include "sandboxstate.h"

#include <QJsonObject>
#include <QUrl>

namespace {

const QString pictureFolder = "/img/newicon/";
// Titles of the tip pictures the client fetches.
const QStringList pictureTitles{"客服二维码", "微信扫码1", "BQL下载APP二维码ForClient"};
const QString newsTitle = "会计头条：三月纳税申报提醒";

} // namespace

MakerSite::MakerSite(SandboxState &state)
    : m_state(state)
{
}

std::optional<Reply> MakerSite::handle(const ReceivedRequest &request)
{
    const QString path = request.routePath();
    if (path == "/") {
        // The home address serves three pages; the query decides, with "ac" tested before "rp".
        if (request.queryValue("ac") == "reg")
            return page(request, "注册", "注册 Verdo 云财务账号：填写手机号即可开始使用。");
        if (request.queryValue("rp") == "fpd")
            return page(request, "找回密码", "通过手机验证码重设密码。");
        return page(request, "Verdo 官网", "Verdo 云财务：支持手机电脑同步记账。");
    }
    if (path == "/help1.aspx")
        return page(request, "帮助中心", "常见问题、操作指南与联系客服。");
    if (path == "/academy" || path.startsWith("/academy/"))
        return page(request, "会计学院", "会计课程、实务讲座与考试辅导。");
    if (path.startsWith(pictureFolder) && path.endsWith(".png")) {
        // Cut from path, which keeps its letter case, as contains() compares exactly and a title
        // may have capitals. "/img/newicon/微信扫码1.png" loses the 13 characters of the folder and
        // the 4 of ".png".
        const QString title = request.path.mid(pictureFolder.size()).chopped(4);
        if (!pictureTitles.contains(title))
            return Reply::notFound();
        // Percent-encoding leaves only ASCII, so the Latin-1 conversion loses nothing.
        const QString target = m_state.makerBase() + "/?qr=" + QString::fromLatin1(QUrl::toPercentEncoding(title));
        return Reply::data("image/png", Pictures::qrPng(target.toUtf8()));
    }
    if (path == "/masterpages/services/gettoutiaodialog.ashx") {
        // Without news the reply keeps both fields, with an empty title.
        const bool news = m_state.options.newsAvailable;
        return Reply::json({{"HasNews", news}, {"Title", news ? newsTitle : QString()}});
    }
    if (path == "/app/kuaijitoutiaopage.aspx")
        return page(request, "会计头条", newsTitle + "。本月15日前完成增值税与个人所得税申报。");
    return std::nullopt;
}

Reply MakerSite::page(const ReceivedRequest &request, const QString &title, const QString &text)
{
    const bool signedIn = m_state.userOf(request) != nullptr;
    return Reply::html(PageTemplate("maker.html")
                           .set("TITLE", title)
                           .set("TEXT", text)
                           .set("SIGNED_IN", signedIn ? "已带登录凭据打开" : "未登录")
                           .render());
}
