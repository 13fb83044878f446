#include "tokenreply.h"

#include "usertoken.h"

#include <QJsonObject>

bool isUsableTokenReply(const QJsonObject &reply)
{
    return !reply.value(u"access_token").toString().isEmpty();
}

bool applyTokenReply(const QJsonObject &reply, UserToken &token)
{
    if (!isUsableTokenReply(reply))
        return false;
    token.setAccessToken(reply.value(u"access_token").toString());
    if (reply.contains(u"refresh_token"))
        token.setRefreshToken(reply.value(u"refresh_token").toString());
    if (reply.contains(u"expires_in"))
        token.setExpiresIn(reply.value(u"expires_in").toInt());
    // A reply without a lifetime gets the one announced before; 0 or a value that is no number is none.
    const int lifetime = token.m_expiresIn;
    token.m_accessTokenEnd =
        lifetime > 0 ? QDeadlineTimer(qint64(lifetime) * 1000) : QDeadlineTimer(QDeadlineTimer::Forever);
    return true;
}
