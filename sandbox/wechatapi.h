#pragma once

#include "reply.h"

#include <optional>

class ReceivedRequest;
struct SandboxState;

// The API server's WeChat QR sign-in: scenes, their QR pictures and the scan check.
class WeChatApi
{
public:
    explicit WeChatApi(SandboxState &state);

    std::optional<Reply> handle(const ReceivedRequest &request);

private:
    // The sandbox page that stands in for the phone: it confirms or unbinds the scene.
    QString scanPageUrl(const QString &sceneId) const;

    SandboxState &m_state;
};
