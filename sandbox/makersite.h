#pragma once

#include "reply.h"

#include <optional>

class ReceivedRequest;
struct SandboxState;

// The maker's public web site (home, register, forgot-password, help, academy, tip pictures)
// and the news check and news page; none of it asks for a token.
class MakerSite
{
public:
    explicit MakerSite(SandboxState &state);

    std::optional<Reply> handle(const ReceivedRequest &request);

private:
    Reply page(const ReceivedRequest &request, const QString &title, const QString &text);

    SandboxState &m_state;
};
