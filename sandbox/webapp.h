#pragma once

#include "reply.h"

#include <QJsonObject>

#include <optional>

class ReceivedRequest;
struct AccountSet;
struct SandboxState;
struct SandboxUser;

// The web application server: account-set and menu handlers, menu icons, the application's
// pages and downloads. Every path ending in .ashx or .aspx needs the user's token.
class WebApp
{
public:
    explicit WebApp(SandboxState &state);

    std::optional<Reply> handle(const ReceivedRequest &request);

private:
    QJsonObject menuTree() const;
    std::optional<Reply> handler(const ReceivedRequest &request, SandboxUser &user);
    std::optional<Reply> page(const ReceivedRequest &request, SandboxUser &user);
    static std::optional<Reply> publicFile(const QString &path);

    Reply accountList(const SandboxUser &user) const;
    Reply switchAccountSet(const ReceivedRequest &request, SandboxUser &user);
    Reply initAccountSet(const SandboxUser &user) const;
    Reply createAccountSet(const ReceivedRequest &request, SandboxUser &user);
    Reply reportData(const ReceivedRequest &request, const SandboxUser &user);

    SandboxState &m_state;
    int m_reportSerial = 0;
};
