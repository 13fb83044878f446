/*
 * Fixed Chinese messages, and a mapping from a Chromium network error code to one of them: single
 * codes are tested first, then the bands of a hundred.
 */
#include "failuretexts.h"

namespace FailureText {

QString unreachable()
{
    return QStringLiteral("无法连接服务器，请检查网络");
}

QString untrustedCertificate()
{
    return QStringLiteral("服务器证书不受信任");
}

QString unrecognised()
{
    return QStringLiteral("服务器返回了无法识别的数据");
}

QString serviceUnavailable()
{
    return QStringLiteral("服务器暂时不可用，请稍后再试");
}

QString signInRefused()
{
    return QStringLiteral("登录服务拒绝了本次登录，请稍后再试或更新客户端");
}

QString insecureService()
{
    return QStringLiteral("服务地址不安全（未使用 HTTPS），已停止登录");
}

QString forPageLoad(int netError)
{
    // Chromium groups its codes by hundreds: -1xx connection, -2xx certificate, -3xx HTTP.
    constexpr int aborted = -3;
    constexpr int blockedByClient = -20;
    constexpr int timedOut = -7;
    constexpr int networkChanged = -21;
    constexpr int emptyResponse = -324; // the server closed the connection without a word
    if (netError == aborted || netError == blockedByClient || netError >= 0)
        return {};
    // The emptyResponse code, -324, lies in the -3xx band, so it has to be caught before that
    // band's test; -105 gets here through the -1xx range.
    if (netError == timedOut || netError == networkChanged || netError == emptyResponse
        || (netError <= -100 && netError > -200))
        return unreachable();
    if (netError <= -200 && netError > -300)
        return untrustedCertificate();
    if (netError <= -300 && netError > -400)
        return unrecognised();
    // What is left, such as -6 or -501, gets a general text.
    return QStringLiteral("页面加载失败");
}

} // namespace FailureText
