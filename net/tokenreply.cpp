#include "tokenreply.h"

#include "globaldata.h"

#include <QJsonObject>

bool isUsableTokenReply(const QJsonObject &reply)
{
    return !reply.value(u"access_token").toString().isEmpty();
}

bool applyTokenReply(const QJsonObject &reply, GlobalData &data)
{
    if (!isUsableTokenReply(reply))
        return false;
    data.m_bIsLogin = true;
    data.m_userToken.setAccessToken(reply.value(u"access_token").toString());
    if (reply.contains(u"refresh_token"))
        data.m_userToken.setRefreshToken(reply.value(u"refresh_token").toString());
    if (reply.contains(u"expires_in"))
        data.m_userToken.setExpiresIn(reply.value(u"expires_in").toInt());
    // A reply without a lifetime gets the one announced before; 0 or a value that is no number is none.
    const int lifetime = data.m_userToken.m_expiresIn;
    data.m_userToken.m_accessTokenEnd =
        lifetime > 0 ? QDeadlineTimer(qint64(lifetime) * 1000) : QDeadlineTimer(QDeadlineTimer::Forever);
    return true;
}
