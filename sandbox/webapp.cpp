/*
 * Answers requests for the web application by trying its sources in a fixed order: public files
 * and menu icons first, then the handlers and pages behind the token check. An empty optional from
 * handle() tells the caller that the path is not served here. Handlers and pages work on the same
 * SandboxUser record, found once per request and passed down by reference. Between requests an
 * account set is named by its encrypted id, which replies hand out and later requests bring back
 * as appasid.
 */
#include "webapp.h"

#include "accountstore.h"
#include "pagetemplate.h"
#include "pictures.h"
#include "receivedrequest.h"
#include "sandboxstate.h"

#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>

namespace {

struct PageFile
{
    QString fileName;
    QByteArray contentType;
};

// Pages the application serves for their own paths; the .aspx ones are filled in per user.
const QHash<QString, QString> dynamicPages{
    {"/app/clientdefault.aspx", "ClientDefault.html"},    {"/app/home.aspx", "Home.html"},
    {"/settings/accountsets1.aspx", "AccountSets1.html"}, {"/default/personalinfo.aspx", "PersonalInfo.html"},
    {"/voucher/voucherlist.aspx", "VoucherList.html"},    {"/reports/report.aspx", "Report.html"},
    {"/tools/downloads.aspx", "Downloads.html"},          {"/tools/clientbridge.aspx", "ClientBridge.html"},
};

// Keys are in lower case and the lookup is case-sensitive, so a path must be in lower case when it
// gets here. The menu's own URLs, such as /Voucher/VoucherList.aspx, are in mixed case.
const QHash<QString, PageFile> staticFiles{
    {"/masterpages/accountingentry.html", {"AccountingEntry.html", "text/html; charset=utf-8"}},
    {"/masterpages/messagesearch.htm", {"MessageSearch.htm", "text/html; charset=utf-8"}},
    {"/scripts/sandbox.js", {"sandbox.js", "application/javascript; charset=utf-8"}},
    {"/scripts/worker.js", {"worker.js", "application/javascript; charset=utf-8"}},
    {"/styles/sandbox.css", {"sandbox.css", "text/css; charset=utf-8"}},
};

const QString sizedDownloadPath = "/downloads/ledger-2024.dat";
const QString streamedDownloadPath = "/downloads/journal-2024.csv";

// Decides which paths need a token, by their ending alone: an unknown .ashx or .aspx path counts
// as well.
bool isDynamic(const QString &path)
{
    return path.endsWith(".ashx") || path.endsWith(".aspx");
}

// RFC 6750 3: a request that presented a token the server does not take is told "invalid_token".
Reply unauthorized(const QString &path, bool tokenPresented)
{
    // A script calling a handler gets JSON it can parse, a browser opening a page gets HTML; the
    // status is 401 in both cases.
    Reply reply = path.endsWith(".ashx") ? Reply::json({{"status", "401"}, {"message", "未登录或登录已过期"}}, 401)
                                         : Reply::html(PageTemplate::file("Unauthorized.html"), 401);
    return reply.addHeader("WWW-Authenticate", tokenPresented ? "Bearer realm=\"verdo\", error=\"invalid_token\""
                                                              : "Bearer realm=\"verdo\"");
}

QByteArray sizedDownload()
{
    // Built on the first call and kept. Returning it shares the bytes instead of copying 3 MB for
    // each request.
    static const QByteArray content = [] {
        QByteArray bytes(3 * 1024 * 1024, '\0');
        // Multiplying by 7 alone would repeat every 256 bytes; the i / 251 term shifts the
        // pattern, so that misplaced blocks show up. Byte 0 is 0 and byte 1 is 7, while byte 256
        // is (1792 + 1) & 0xff = 1 instead of 0 again.
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7 + i / 251) & 0xff);
        return bytes;
    }();
    return content;
}

QByteArray streamedDownload()
{
    static const QByteArray content = [] {
        QByteArray csv = "日期,凭证号,科目,借方,贷方\n";
        // Stops after the row that reaches 1.5 MB, so the file ends with a whole line. Row 1 has
        // day 1 % 28 + 1 = 02, voucher 00001 and amount 13.00; row 28 is back at day 01. The day
        // stays within 1 to 28.
        for (int row = 1; csv.size() < 1536 * 1024; ++row) {
            csv += QStringLiteral("2024-03-%1,记-%2,库存现金,%3.00,0.00\n")
                       .arg(row % 28 + 1, 2, 10, QChar('0'))
                       .arg(row, 5, 10, QChar('0'))
                       .arg(row * 13 % 10000)
                       .toUtf8();
        }
        return csv;
    }();
    return content;
}

Reply attachment(Reply reply, const QByteArray &fileName)
{
    return reply.addHeader("Content-Disposition", "attachment; filename=\"" + fileName + "\"");
}

// A file that never changes, with the tag a file server gives it: a browser keeps the part it has of a broken
// download and asks to continue it. The whole file is the answer to that too (no ranges here).
Reply taggedFile(Reply reply, const QByteArray &fileName)
{
    return attachment(reply, fileName).addHeader("ETag", "\"" + fileName + "-1\"");
}

// Year "2024" and month "3" give 2024年3期. A null set gives empty text, so callers can pass the
// result of a failed lookup straight in.
QString periodText(const AccountSet *set)
{
    return set ? QStringLiteral("%1年%2期").arg(set->year, set->month) : QString();
}

// The field names match what SessionReaders::readAccountSetList looks for in each AccountList
// entry; it takes ASID as a JSON number, not as text.
QJsonObject setJson(const AccountSet &set)
{
    return {{"ASID", set.asid}, {"ASName", set.name}, {"AccountStandard", set.standard}};
}

// The account set a page shows: the one named by its appasid, else the current one.
const AccountSet *pageSet(const ReceivedRequest &request, const SandboxUser &user)
{
    if (request.hasQueryItem("appasid")) {
        // An appasid that cannot be decrypted falls through to the current set. One that can be
        // decrypted decides the result: what setById finds for this user is returned as it is,
        // without falling back.
        const std::optional<int> asid = AccountStore::decryptId(request.queryValue("appasid"));
        if (asid)
            return AccountStore::setById(user, *asid);
    }
    return AccountStore::currentSet(user);
}

// Builds one entry in the shape SessionReaders::parseMenuNode reads: the fields under "node", the
// nested entries beside it under "children". The parent id is stored as given, so the caller has
// to keep it in step with the nesting.
QJsonObject menuEntry(int id, const QString &name, const QString &url, int parent, int order,
                      const QJsonArray &children = {}, int isBlank = 0)
{
    // fType is 1 for an entry without children and 0 for a group. The icon name puts a 3 before
    // the id: entry 101 gets menuicon_3101.png, and the icon pattern in WebApp::handle takes the
    // 101 out again.
    const QJsonObject node{{"functionId", id},   {"functionName", name},
                           {"url", url},         {"parent", parent},
                           {"order", order},     {"fType", children.isEmpty() ? 1 : 0},
                           {"isBlank", isBlank}, {"icon", QStringLiteral("menuicon_3%1.png").arg(id)},
                           {"readOnly", false}};
    return {{"node", node}, {"children", children}};
}

} // namespace

// Only a reference is kept, so the state must outlive this object.
WebApp::WebApp(SandboxState &state)
    : m_state(state)
{
}

std::optional<Reply> WebApp::handle(const ReceivedRequest &request)
{
    const QString path = request.routePath();
    // Comes before the token check, so scripts, styles and the two fixed downloads can be fetched
    // without signing in.
    if (std::optional<Reply> file = publicFile(path))
        return file;
    // A download named by the query, as a server that lets its data choose the name would send it.
    if (path == "/downloads/named")
        return attachment(Reply::data("application/octet-stream", "named"), request.queryValue("name").toUtf8());
    // The leading 3 is outside the captured group. At most nine digits are accepted, so the
    // largest id, 999999999, still fits the int that toInt returns.
    static const QRegularExpression iconPattern("^/image/app/default/menuicon_3([0-9]{1,9})\\.png$");
    const QRegularExpressionMatch icon = iconPattern.match(path);
    if (icon.hasMatch())
        return Reply::data("image/png", Pictures::menuIconPng(icon.captured(1).toInt()));
    // Past this point the path belongs to this server and always gets a reply, be it 401, 404 or
    // content.
    if (!isDynamic(path))
        return std::nullopt;
    SandboxUser *user = m_state.userOf(request);
    // A missing user has two causes, told apart by whether the request carried an Authorization
    // header or an access_token query item. Either one, if not empty, makes the reply say that the
    // token is invalid.
    if (!user)
        return unauthorized(path, !request.header("Authorization").isEmpty() || !request.queryValue("access_token").isEmpty());
    if (std::optional<Reply> reply = handler(request, *user))
        return reply;
    if (std::optional<Reply> reply = page(request, *user))
        return reply;
    // Reached only with a valid user: without one, the same unknown path gives 401 instead of 404.
    return Reply::notFound();
}

std::optional<Reply> WebApp::publicFile(const QString &path)
{
    const auto file = staticFiles.constFind(path);
    if (file != staticFiles.constEnd())
        return Reply::data(file->contentType, PageTemplate::file(file->fileName));
    if (path == sizedDownloadPath) {
        Reply reply = taggedFile(Reply::data("application/octet-stream", sizedDownload()), "ledger-2024.dat");
        reply.paced = true;
        return reply;
    }
    if (path == streamedDownloadPath) {
        Reply reply = taggedFile(Reply::data("text/csv; charset=utf-8", streamedDownload()), "journal-2024.csv");
        reply.streamed = true;
        return reply;
    }
    return std::nullopt;
}

// Matches the exact path of each service. An empty result is no error; it lets handle() go on to
// the pages.
std::optional<Reply> WebApp::handler(const ReceivedRequest &request, SandboxUser &user)
{
    const QString path = request.routePath();
    if (path == "/masterpages/services/getaccountlist.ashx")
        return accountList(user);
    if (path == "/app/services/getaccountsetmenu.ashx")
        return Reply::json(menuTree());
    if (path == "/masterpages/services/accountsetswitching.ashx")
        return switchAccountSet(request, user);
    if (path == "/app/services/inituseraccountset.ashx")
        return initAccountSet(user);
    if (path == "/settings/services/createaccountset.ashx")
        return createAccountSet(request, user);
    if (path == "/reports/services/getreportdata.ashx")
        return reportData(request, user);
    return std::nullopt;
}

std::optional<Reply> WebApp::page(const ReceivedRequest &request, SandboxUser &user)
{
    const auto file = dynamicPages.constFind(request.routePath());
    if (file == dynamicPages.constEnd())
        return std::nullopt;
    // May be null, so each use of it below has a fallback: a placeholder name, an empty period and
    // an empty appasid.
    const AccountSet *set = pageSet(request, user);
    QJsonArray sets;
    for (const AccountSet &each : user.sets) {
        QJsonObject entry = setJson(each);
        entry.insert("Period", periodText(&each));
        sets.append(entry);
    }
    const QString appasid = set ? AccountStore::encryptId(set->asid) : QString();
    // The same facts reach the page in two ways, as this JSON and as the single values set below.
    // currentAsid is the user's current set, while appasid is the set this page shows; they differ
    // when the query names another one.
    const QJsonObject data{{"sets", sets},
                           {"currentAsid", user.currentAsid},
                           {"appasid", appasid},
                           {"type", request.queryValue("type")},
                           {"maker", m_state.makerBase()}};
    // Base64 lets the PNG travel as text inside the template. The picture is made from the mobile
    // number.
    const QByteArray avatar = Pictures::avatarPng(user.mobile.toUtf8()).toBase64();
    return Reply::html(PageTemplate(*file)
                           .set("NICKNAME", user.nickname)
                           .set("USER_NAME", user.userName)
                           .set("MOBILE", user.mobile)
                           .set("ACCOUNT_SET", set ? set->name : "未选择账套")
                           .set("PERIOD", periodText(set))
                           .set("APPASID", appasid)
                           .set("MAKER", m_state.makerBase())
                           .set("TYPE", request.queryValue("type"))
                           .set("AVATAR", QString::fromLatin1(avatar))
                           .setData(data)
                           .render());
}

// Builds the menu in three steps: the fixed entries, numbered fillers or a cut to reach menuSize,
// then the configured entries that carry isBlank 1.
QJsonObject WebApp::menuTree() const
{
    const QString maker = m_state.makerBase();
    // Top-level entries have parent 0, and a nested id adds two digits to its parent's: 102,
    // 10201, 1020101.
    QList<QJsonObject> entries{
        menuEntry(101, "凭证", "", 0, 1,
                  {menuEntry(10101, "录凭证", "/MasterPages/AccountingEntry.html?1", 101, 1),
                   menuEntry(10102, "查凭证", "/Voucher/VoucherList.aspx", 101, 2)}),
        menuEntry(102, "账簿", "", 0, 2,
                  {menuEntry(10201, "明细账", "/Reports/Report.aspx?type=detail", 102, 1,
                             {menuEntry(1020101, "现金日记账", "/Reports/Report.aspx?type=cash", 10201, 1)}),
                   menuEntry(10202, "总账", "/Reports/Report.aspx?type=general", 102, 2)}),
        menuEntry(103, "报表", "/Reports/Report.aspx?type=balance", 0, 3),
        menuEntry(104, "会计学院", maker + "/academy/", 0, 4, {}, 1),
        menuEntry(105, "设置", "", 0, 5,
                  {menuEntry(10501, "账套管理", "/Settings/AccountSets1.aspx", 105, 1),
                   menuEntry(10502, "个人信息", "/Default/PersonalInfo.aspx", 105, 2),
                   menuEntry(10503, "客户端接口", "/Tools/ClientBridge.aspx", 105, 3)}),
        menuEntry(106, "消息", "/MasterPages/MessageSearch.htm", 0, 6),
        menuEntry(107, "导出", "/Tools/Downloads.aspx", 0, 7),
    };
    // With seven fixed entries, a menuSize of 9 adds fillers 8 and 9 with ids 208 and 209. A
    // menuSize of 3 adds none and keeps 101 to 103 below, and a negative one counts as 0 and
    // leaves no entries.
    const int size = qMax(0, m_state.options.menuSize);
    for (int extra = int(entries.size()) + 1; extra <= size; ++extra) {
        entries.append(menuEntry(200 + extra, QStringLiteral("功能%1").arg(extra),
                                 QStringLiteral("/Reports/Report.aspx?type=f%1").arg(extra), 0, extra));
    }
    QJsonArray children;
    // first() must not be asked for more than the list holds, hence the minimum.
    for (const QJsonObject &entry : entries.first(qMin(qsizetype(size), entries.size())))
        children.append(entry);
    // These come on top of menuSize and are numbered from 301. Filler ids stay below that as long
    // as menuSize is at most 100.
    int blankId = 300;
    for (const auto &[name, url] : m_state.options.blankMenuEntries)
        children.append(menuEntry(++blankId, name, url, 0, blankId, {}, 1));
    // The root has children but no "node", which parseMenuNode accepts by leaving the root's own
    // fields at their defaults.
    return {{"children", children}};
}

// Without a current set the id is 0 and the other current fields are empty strings, so the keys
// are present in either case.
Reply WebApp::accountList(const SandboxUser &user) const
{
    const AccountSet *current = AccountStore::currentSet(user);
    QJsonArray list;
    for (const AccountSet &set : user.sets)
        list.append(setJson(set));
    return Reply::json({{"CurrentASID", current ? current->asid : 0},
                        {"CurrentYear", current ? current->year : QString()},
                        {"CurrentMonth", current ? current->month : QString()},
                        {"CurrentEncriyAS", current ? AccountStore::encryptId(current->asid) : QString()},
                        {"AccountList", list}});
}

Reply WebApp::switchAccountSet(const ReceivedRequest &request, SandboxUser &user)
{
    bool number = false;
    const int asid = request.formFields().value("AS_ID").toInt(&number);
    // A missing or non-numeric AS_ID is answered like an unknown set, and switchTo is not called
    // for it. The status is text because readAccountSwitch does not accept the number 200.
    if (!number || !m_state.accounts.switchTo(user, asid))
        return Reply::json({{"status", "500"}, {"message", "账套不存在"}});
    // The client takes what follows the first "=" as its new encrypted id, so appasid has to stay
    // the first and last parameter.
    return Reply::json(
        {{"status", "200"}, {"urlTarget", "/App/ClientDefault.aspx?appasid=" + AccountStore::encryptId(asid)}});
}

// Msg has two meanings: an error text when R is 1, the encrypted id of the current set when R is
// 0.
Reply WebApp::initAccountSet(const SandboxUser &user) const
{
    const AccountSet *current = AccountStore::currentSet(user);
    if (!current)
        return Reply::json({{"R", 1}, {"SubSc", 0}, {"Msg", "请先创建账套"}});
    return Reply::json({{"R", 0}, {"SubSc", 0}, {"Msg", AccountStore::encryptId(current->asid)}});
}

Reply WebApp::createAccountSet(const ReceivedRequest &request, SandboxUser &user)
{
    if (request.method != "POST")
        return Reply::json({{"status", "405"}}, 405);
    const QHash<QString, QString> form = request.formFields();
    const QString name = form.value("ASName").trimmed();
    // Trimmed before the test, so a name of spaces is refused as well.
    if (name.isEmpty())
        return Reply::json({{"status", "400"}, {"message", "账套名称不能为空"}});
    // A missing AccountStandard counts as 1, but one that is not a number becomes 0 through toInt.
    const AccountSet &set = m_state.accounts.createSet(user, name, form.value("AccountStandard", "1").toInt());
    return Reply::json(
        {{"status", "200"}, {"ASID", set.asid}, {"ASName", set.name}, {"EncriyAS", AccountStore::encryptId(set.asid)}});
}

Reply WebApp::reportData(const ReceivedRequest &request, const SandboxUser &user)
{
    const AccountSet *set = pageSet(request, user);
    QJsonArray rows;
    const QList<std::pair<QString, QString>> accounts{{"1001", "库存现金"},
                                                      {"1002", "银行存款"},
                                                      {"1122", "应收账款"},
                                                      {"2202", "应付账款"},
                                                      {"6001", "主营业务收入"}};
    // The figures follow from the position alone: the first row has debit 1250 and credit 5 * 830
    // = 4150, the last has debit 6250 and credit 830.
    for (qsizetype i = 0; i < accounts.size(); ++i) {
        rows.append(QJsonObject{{"Code", accounts.at(i).first},
                                {"Name", accounts.at(i).second},
                                {"Debit", double((i + 1) * 1250)},
                                {"Credit", double((accounts.size() - i) * 830)}});
    }
    // Serial starts at 1 and grows with each report, whichever user asks, so two replies to the
    // same request can be told apart.
    return Reply::json({{"status", "200"},
                        {"Type", request.queryValue("type")},
                        {"AccountSet", set ? set->name : QString()},
                        {"Period", periodText(set)},
                        {"Serial", ++m_reportSerial},
                        {"Rows", rows}});
}
