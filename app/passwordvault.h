#pragma once

#include <QString>

#include <optional>

// Protects the remembered password for the current user: libsodium's secretbox under a 32-byte key kept in a
// file only that user can read. The stored form is Base64(nonce + box).
class PasswordVault
{
public:
    explicit PasswordVault(const QString &keyFilePath = defaultKeyFilePath());

    static QString defaultKeyFilePath();

    // The protected form; empty when no key can be had (the password is then not stored at all).
    QString protect(const QString &password) const;
    // The password, or nothing when the value was not protected with this user's key.
    std::optional<QString> unprotect(const QString &stored) const;
    // A value that does not unprotect is a clear-text password written by an earlier version.
    QString unprotectOrKeep(const QString &stored) const { return unprotect(stored).value_or(stored); }

private:
    QByteArray readKey() const;
    QByteArray readOrCreateKey() const;

    QString m_keyFilePath;
};
