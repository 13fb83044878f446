/*
 * Serves the steps of a QR sign-in: opening a scene, drawing its code and polling its state. The
 * scene id from the first reply comes back as sceneid in the later requests, and
 * m_state.challenges keeps the scenes in between.
 */
#include "wechatapi.h"

#include "pictures.h"
#include "receivedrequest.h"
#include "sandboxlog.h"
#include "sandboxstate.h"

#include <QJsonObject>
#include <QUrl>

WeChatApi::WeChatApi(SandboxState &state)
    : m_state(state)
{
}

std::optional<Reply> WeChatApi::handle(const ReceivedRequest &request)
{
    const QString path = request.routePath();
    const QString sceneId = request.queryValue("sceneid");
    if (path == "/api/wxqrtoken.ashx") {
        const QString scene = m_state.challenges.openScene();
        // What a phone would open after scanning: whoever runs the sandbox by hand confirms the scan there.
        qCInfo(lcSandbox).noquote() << QStringLiteral("QR scan address: %1").arg(scanPageUrl(scene));
        return Reply::json({{"State", true}, {"Data", QJsonObject{{"SceneId", scene}}}});
    }
    if (path == "/api/qrcodeproxy.ashx") {
        // No code is drawn for a scene that was not opened.
        if (!m_state.challenges.hasScene(sceneId))
            return Reply::notFound();
        return Reply::data("image/png", Pictures::qrPng(scanPageUrl(sceneId).toUtf8()));
    }
    if (path == "/api/wxloginscanedforclient.ashx")
        return Reply::json({{"state", m_state.challenges.pollScene(sceneId)}});
    return std::nullopt;
}

QString WeChatApi::scanPageUrl(const QString &sceneId) const
{
    // Encoding keeps the id a single query value: "a&b" becomes "a%26b" instead of starting a
    // second parameter.
    return m_state.serviceBase() + "/_sandbox/scan?sceneid=" + QString::fromLatin1(QUrl::toPercentEncoding(sceneId));
}
