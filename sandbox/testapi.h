#pragma once

#include "reply.h"

class ReceivedRequest;
class SandboxServer;

// The sandbox's own JSON API under /_sandbox/ (the server's C++ calls over HTTP), and the scan
// page that stands in for a phone confirming a WeChat QR code.
class TestApi
{
public:
    explicit TestApi(SandboxServer &server);

    Reply handle(const ReceivedRequest &request);

private:
    Reply scanPage(const ReceivedRequest &request);

    SandboxServer &m_server;
};
