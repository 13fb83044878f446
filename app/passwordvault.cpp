/*
 * Turns a password into Base64 text and back, encrypted and authenticated with a key read from the
 * key file on each call. Protecting may create that file; unprotecting only reads it, as a new key
 * could not open an old value. Failures come back as an empty string or no value.
 */
#include "passwordvault.h"

#include "logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>

static bool sodiumReady()
{
    // Runs sodium_init() once per process; it returns 1 when already initialised, so only a
    // negative result is a failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

PasswordVault::PasswordVault(const QString &keyFilePath)
    : m_keyFilePath(keyFilePath)
{
}

QString PasswordVault::defaultKeyFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/password.key");
}

QByteArray PasswordVault::readKey() const
{
    QFile file(m_keyFilePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Asking for 33 bytes tells a file that is too long from one of exactly 32.
    const QByteArray key = file.read(crypto_secretbox_KEYBYTES + 1);
    return key.size() == crypto_secretbox_KEYBYTES ? key : QByteArray();
}

QByteArray PasswordVault::readOrCreateKey() const
{
    QByteArray key = readKey();
    // A key file that exists but cannot be read or has the wrong size is left alone; the empty key
    // makes protect() give up.
    if (!key.isEmpty() || QFileInfo::exists(m_keyFilePath))
        return key;

    QDir().mkpath(QFileInfo(m_keyFilePath).absolutePath());
    QFile file(m_keyFilePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return readKey(); // another process made it first
    // Restrict the file before the key is in it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    key.resize(crypto_secretbox_KEYBYTES);
    randombytes_buf(key.data(), size_t(key.size()));
    // A partly written file would count as existing and block later protect() calls, so it is
    // removed.
    if (file.write(key) != key.size() || !file.flush()) {
        qCWarning(lcApp) << "cannot write the password key file" << m_keyFilePath;
        file.remove();
        return {};
    }
    return key;
}

QString PasswordVault::protect(const QString &password) const
{
    if (!sodiumReady())
        return {};
    const QByteArray key = readOrCreateKey();
    if (key.isEmpty())
        return {};
    const QByteArray message = password.toUtf8();
    // A password of 5 bytes gives 24 + 16 + 5 = 45 bytes, which is 60 characters of Base64.
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    // A nonce must not repeat under one key, so each call draws a new one.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()), nonce,
                          reinterpret_cast<const unsigned char *>(key.constData()));
    return QString::fromLatin1(sealed.toBase64());
}

std::optional<QString> PasswordVault::unprotect(const QString &stored) const
{
    if (!sodiumReady())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The nonce and the tag alone take 40 bytes, which is what an empty password seals to.
    if (!decoded || decoded.decoded.size() < qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return std::nullopt;
    const QByteArray key = readKey();
    if (key.isEmpty())
        return std::nullopt;
    const QByteArray &sealed = *decoded;
    const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
    const qsizetype boxSize = sealed.size() - qsizetype(crypto_secretbox_NONCEBYTES);
    QByteArray message(boxSize - qsizetype(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    // The tag is checked too, so a wrong key or a changed byte yields no value instead of garbage.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(message.data()),
                                   nonce + crypto_secretbox_NONCEBYTES, size_t(boxSize), nonce,
                                   reinterpret_cast<const unsigned char *>(key.constData()))
        != 0)
        return std::nullopt;
    return QString::fromUtf8(message);
}
