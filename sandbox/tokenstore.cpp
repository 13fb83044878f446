/*
 * Keeps tables from random texts to the mobile number they were issued for. Access tokens can be
 * looked up repeatedly until their deadline, while refresh tokens and authorization codes are
 * removed by the lookup that finds them.
 */
#include "tokenstore.h"

#include <QRandomGenerator>

TokenPair TokenStore::issue(const QString &mobile, int lifetimeSeconds)
{
    TokenPair pair{"at" + randomText(30), "rt" + randomText(30)};
    // The deadline is in milliseconds and the product is taken in 64 bits: 2592000 seconds become
    // 2592000000, more than a 32-bit int holds.
    m_access.insert(pair.accessToken, {mobile, QDeadlineTimer(qint64(lifetimeSeconds) * 1000)});
    m_refresh.insert(pair.refreshToken, mobile);
    return pair;
}

std::optional<QString> TokenStore::userOf(const QString &accessToken) const
{
    const auto it = m_access.constFind(accessToken);
    // An expired entry is refused but stays in the table until the access tokens are cleared.
    if (it == m_access.constEnd() || it->expiry.hasExpired())
        return std::nullopt;
    return it->mobile;
}

std::optional<QString> TokenStore::takeRefreshToken(const QString &refreshToken)
{
    const auto it = m_refresh.find(refreshToken);
    if (it == m_refresh.end())
        return std::nullopt;
    // Copied first, because erase invalidates the iterator.
    const QString mobile = it.value();
    m_refresh.erase(it);
    return mobile;
}

QString TokenStore::issueAuthCode(const QString &mobile)
{
    const QString code = "ac" + randomText(22);
    m_authCodes.insert(code, mobile);
    return code;
}

std::optional<QString> TokenStore::takeAuthCode(const QString &code)
{
    const auto it = m_authCodes.find(code);
    if (it == m_authCodes.end())
        return std::nullopt;
    const QString mobile = it.value();
    m_authCodes.erase(it);
    return mobile;
}

void TokenStore::clear()
{
    m_access.clear();
    m_refresh.clear();
    m_authCodes.clear();
}

QString TokenStore::randomText(int length)
{
    static const QString alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text.append(alphabet.at(QRandomGenerator::global()->bounded(int(alphabet.size()))));
    return text;
}
