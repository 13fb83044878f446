#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

#include <optional>

class QObject;

// Protects the remembered password for the current user: libsodium's secretbox under a 32-byte key. The key
// lives in the desktop's keyring (Secret Service) where one runs, else in a file only that user can read. The
// stored form is Base64(nonce + box) either way.
class PasswordVault
{
public:
    // An empty keyring service keeps the key in the file only.
    explicit PasswordVault(const QString &keyFilePath = defaultKeyFilePath(),
                           const QString &keyringService = defaultKeyringService());

    static QString defaultKeyFilePath();
    // The keyring's service name; empty (the key file only) where the session has no bus of its own.
    static QString defaultKeyringService();

    // The protected form; empty when no key can be had (the password is then not stored at all). A keyring is
    // asked in an event loop of its own: for start-up and tests; the program's saves use protectLater().
    QString protect(const QString &password) const;
    // The same, handed to done in context's thread once the key is there: the keyring is asked with jobs that
    // report back, so no event loop runs inside the caller's work. A keyring that does not answer in time, or
    // refuses, leaves the key to the file. Nothing is called once context is gone.
    void protectLater(const QString &password, QObject *context, std::function<void(const QString &)> done) const;
    // The password, or nothing when the value was not protected with this user's key.
    std::optional<QString> unprotect(const QString &stored) const;
    // A value that does not unprotect is a clear-text password written by an earlier version, unless it has the
    // protected form: then its key is gone, and it is no password at all (empty), never one to send.
    QString unprotectOrKeep(const QString &stored) const;
    // Strict Base64 of at least a nonce and a tag: what protect() writes, whether or not this key opens it.
    static bool hasProtectedForm(const QString &stored);

private:
    static QString sealWith(const QByteArray &key, const QString &password);
    QByteArray readKey() const;
    // The key file's key, made and stored when there is none; empty when it cannot be stored.
    QByteArray readOrCreateFileKey() const;
    QByteArray readKeyFile() const;
    bool writeKeyFile(const QByteArray &key) const;

    QString m_keyFilePath;
    QString m_keyringService;
};
