#pragma once

#include "reply.h"

#include <optional>

class ReceivedRequest;
struct SandboxState;

// The authentication server: OAuth token grants, user details, SMS codes and SMS sign-in.
class AuthServer
{
public:
    explicit AuthServer(SandboxState &state);

    std::optional<Reply> handle(const ReceivedRequest &request);

private:
    Reply token(const ReceivedRequest &request);
    Reply userInfo(const ReceivedRequest &request);
    Reply sendSmsCode(const ReceivedRequest &request);
    Reply smsSignIn(const ReceivedRequest &request);
    Reply tokenReply(const QString &mobile);

    SandboxState &m_state;
};
