/*
 * Turns HTTP requests under the test API prefix into calls on SandboxServer and wraps the results
 * as JSON, or as an HTML page for the scan paths. GET reads what the sandbox has recorded, and
 * POST changes its behaviour with parameters from a JSON object. The class keeps no state of its
 * own besides the server reference. Errors are reported with "ok" false and a status of 400, 404
 * or 405.
 */
#include "testapi.h"

#include "pagetemplate.h"
#include "receivedrequest.h"
#include "sandboxserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The user assumed when a request names no mobile.
const QString demoMobile = "13800000000";

Reply ok(QJsonObject object = {})
{
    object.insert("ok", true);
    return Reply::json(object);
}

Reply failed(const QString &error, int status = 400)
{
    return Reply::json({{"ok", false}, {"error", error}}, status);
}

// Builds a fault from the optional JSON fields. The short-body preset comes first because it
// replaces the whole fault; the fields after it can then override its status, body and content
// type.
Fault faultFrom(const QJsonObject &object)
{
    Fault fault;
    if (object.value("shortBody").toBool())
        fault = Fault::shortBody();
    // Set only when given: without a status the real answer is sent, and body, content type and
    // headers have no effect.
    if (object.contains("status"))
        fault.status = object.value("status").toInt();
    // Base64 wins over plain text when both are present, and it can carry bytes that are not valid
    // text.
    if (object.contains("bodyBase64"))
        fault.body = QByteArray::fromBase64(object.value("bodyBase64").toString().toLatin1());
    else if (object.contains("body"))
        fault.body = object.value("body").toString().toUtf8();
    if (object.contains("contentType"))
        fault.contentType = object.value("contentType").toString().toUtf8();
    // Missing fields fall back to no delay, no drop, no cut (-1) and one request; "times": 0 keeps
    // the fault for every request.
    fault.delayMs = object.value("delayMs").toInt();
    fault.dropConnection = object.value("drop").toBool();
    fault.cutAfterBytes = object.value("cutAfter").toInteger(-1);
    fault.times = object.value("times").toInt(1);
    const QJsonObject headers = object.value("headers").toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it)
        fault.headers.append({it.key().toUtf8(), it.value().toString().toUtf8()});
    return fault;
}

} // namespace

TestApi::TestApi(SandboxServer &server)
    : m_server(server)
{
}

Reply TestApi::handle(const ReceivedRequest &request)
{
    const QString path = request.routePath();
    // Answered before the method checks, so opening the address in a browser is enough to confirm
    // or unbind a scene.
    if (path.startsWith("/_sandbox/scan"))
        return scanPage(request);
    if (request.method == "GET") {
        if (path == "/_sandbox/requests") {
            const QString filter = request.queryValue("path");
            QJsonArray list;
            // Both branches return a list by value, and the loop keeps that temporary alive until
            // it ends.
            for (const ReceivedRequest &each : filter.isEmpty() ? m_server.requests() : m_server.requestsTo(filter))
                list.append(each.toJson());
            return ok({{"requests", list}});
        }
        if (path == "/_sandbox/sms")
            return ok({{"code", m_server.lastSmsCode()}});
        if (path == "/_sandbox/beacons")
            return ok({{"beacons", QJsonArray::fromStringList(m_server.beacons())}});
        return failed("unknown test API path", 404);
    }
    if (request.method != "POST")
        return failed("use GET or POST", 405);

    QJsonParseError error;
    // An empty body counts as "{}", so commands without parameters can be posted bare. Malformed
    // JSON gives a null document, which the next check refuses along with arrays.
    const QJsonDocument document = QJsonDocument::fromJson(request.body.isEmpty() ? "{}" : request.body, &error);
    if (!document.isObject())
        return failed("the body must be a JSON object");
    const QJsonObject body = document.object();
    if (path == "/_sandbox/reset") {
        m_server.reset();
        return ok();
    }
    if (path == "/_sandbox/requests/clear") {
        m_server.clearRequests();
        return ok();
    }
    if (path == "/_sandbox/fault") {
        if (body.value("path").toString().isEmpty())
            return failed("path missing");
        m_server.queueFault(body.value("path").toString(), faultFrom(body));
        return ok();
    }
    if (path == "/_sandbox/token-lifetime") {
        const QJsonValue seconds = body.value("seconds");
        // A number sets the lifetime; null, a missing field or another type clears it, which
        // leaves "expires_in" out of replies.
        m_server.setTokenLifetime(seconds.isDouble() ? std::optional<int>(seconds.toInt()) : std::nullopt);
        return ok();
    }
    if (path == "/_sandbox/reply-delay") {
        // Without "ms" this is 0, which turns the general delay off.
        m_server.setReplyDelay(body.value("ms").toInt());
        return ok();
    }
    if (path == "/_sandbox/menu-size") {
        m_server.setMenuSize(body.value("size").toInt());
        return ok();
    }
    if (path == "/_sandbox/news") {
        m_server.setNewsAvailable(body.value("available").toBool());
        return ok();
    }
    if (path == "/_sandbox/scene/confirm") {
        // The default applies when "mobile" is missing or not a string; an empty string is passed
        // on as it is, unlike on the scan page.
        if (!m_server.confirmScene(body.value("sceneId").toString(), body.value("mobile").toString(demoMobile)))
            return failed("unknown scene or user, or scene already answered");
        return ok();
    }
    if (path == "/_sandbox/scene/waiting-answer") {
        m_server.setSceneWaitingAnswer(body.value("answer").toString());
        return ok();
    }
    if (path == "/_sandbox/scene/unbind") {
        if (!m_server.unbindScene(body.value("sceneId").toString()))
            return failed("unknown scene, or scene already answered");
        return ok();
    }
    if (path == "/_sandbox/tokens") {
        const std::optional<TokenPair> tokens = m_server.issueTokens(body.value("mobile").toString(demoMobile));
        if (!tokens)
            return failed("unknown user");
        return ok({{"access_token", tokens->accessToken}, {"refresh_token", tokens->refreshToken}});
    }
    return failed("unknown test API path", 404);
}

Reply TestApi::scanPage(const ReceivedRequest &request)
{
    const QString path = request.routePath();
    const QString sceneId = request.queryValue("sceneid");
    const QString mobile = request.queryValue("mobile").isEmpty() ? demoMobile : request.queryValue("mobile");
    // Stays in place for each scan path other than the two below, so the plain page changes
    // nothing.
    QString outcome = "请选择扫码结果。";
    if (path == "/_sandbox/scan/confirm") {
        // Loading the page performs the action itself, and the text reports whether the server
        // accepted it.
        outcome = m_server.confirmScene(sceneId, mobile) ? "已确认登录：" + mobile
                                                         : "无法确认：二维码未知或已处理，或用户不存在。";
    } else if (path == "/_sandbox/scan/unbind") {
        outcome = m_server.unbindScene(sceneId) ? "已按未绑定微信处理。" : "无法处理：二维码未知或已处理。";
    }
    return Reply::html(PageTemplate("Scan.html").set("SCENE", sceneId).set("OUTCOME", outcome).render());
}
