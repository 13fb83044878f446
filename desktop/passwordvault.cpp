#include "passwordvault.h"

#include "logging.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <memory>
#include <utility>

#include <qt6keychain/keychain.h>
#include <sodium.h>

static bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

namespace {

constexpr char keyringEntry[] = "password-key";
// A keyring that asks the user to unlock it may take a while; one that never answers must not hang sign-in.
constexpr int keyringTimeoutMs = 10000;

bool isKey(const QByteArray &key)
{
    return key.size() == crypto_secretbox_KEYBYTES;
}

struct KeyringResult
{
    bool reachable = false; // the keyring answered (an entry that is not there still counts)
    QByteArray key;
};

// Runs one keyring job to its end in a local event loop.
KeyringResult runKeyringJob(QKeychain::Job *job)
{
    KeyringResult result;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *finished) {
        const QKeychain::Error error = finished->error();
        result.reachable = error == QKeychain::NoError || error == QKeychain::EntryNotFound;
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished); read && error == QKeychain::NoError)
            result.key = read->binaryData();
        if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
            qCDebug(lcApp).noquote() << "keyring not used:" << finished->errorString();
        loop.quit();
    });
    QTimer::singleShot(keyringTimeoutMs, &loop, &QEventLoop::quit);
    job->start();
    loop.exec();
    return result;
}

KeyringResult readKeyring(const QString &service)
{
    auto *job = new QKeychain::ReadPasswordJob(service);
    job->setKey(QString::fromLatin1(keyringEntry));
    return runKeyringJob(job);
}

QByteArray newKey()
{
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    randombytes_buf(key.data(), size_t(key.size()));
    return key;
}

} // namespace

PasswordVault::PasswordVault(const QString &keyFilePath, const QString &keyringService)
    : m_keyFilePath(keyFilePath)
    , m_keyringService(keyringService)
{
}

QString PasswordVault::defaultKeyFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/password.key");
}

QString PasswordVault::defaultKeyringService()
{
    // A desktop session names its bus (or has systemd's user bus in the runtime folder). Without one, D-Bus
    // would start a bus of its own for the X display, and the keyring started there waits for an unlock
    // prompt that nobody answers: sign-in would wait the keyring's whole time-out, at every sign-in.
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const bool sessionBus = !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
                            || (!runtimeDir.isEmpty() && QFileInfo::exists(runtimeDir + QStringLiteral("/bus")));
    return sessionBus ? QStringLiteral("VerdoClientAcc") : QString();
}

QByteArray PasswordVault::readKeyFile() const
{
    QFile file(m_keyFilePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray key = file.read(crypto_secretbox_KEYBYTES + 1);
    return isKey(key) ? key : QByteArray();
}

bool PasswordVault::writeKeyFile(const QByteArray &key) const
{
    // Whatever stands at the path and is not a key (a short file, an empty folder) is replaced.
    QDir().rmdir(m_keyFilePath);
    QDir().mkpath(QFileInfo(m_keyFilePath).absolutePath());
    QSaveFile file(m_keyFilePath);
    // Restrict the file before the key is in it. Unbuffered, so that a full disk fails the write itself rather
    // than a later flush that commit() would not report, leaving an empty key file behind.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(key) != key.size() || !file.commit()) {
        qCWarning(lcApp) << "cannot write the password key file" << m_keyFilePath;
        return false;
    }
    return true;
}

QByteArray PasswordVault::readKey() const
{
    if (!m_keyringService.isEmpty()) {
        const KeyringResult keyring = readKeyring(m_keyringService);
        if (keyring.reachable && isKey(keyring.key))
            return keyring.key;
    }
    return readKeyFile();
}

QByteArray PasswordVault::readOrCreateFileKey() const
{
    const QByteArray key = readKeyFile();
    if (!key.isEmpty())
        return key;
    const QByteArray created = newKey();
    return writeKeyFile(created) ? created : QByteArray();
}

QString PasswordVault::protect(const QString &password) const
{
    QString sealed;
    bool answered = false;
    QObject context;
    QEventLoop loop;
    protectLater(password, &context, [&](const QString &result) {
        sealed = result;
        answered = true;
        loop.quit();
    });
    if (!answered)
        loop.exec();
    return sealed;
}

void PasswordVault::protectLater(const QString &password, QObject *context,
                                 std::function<void(const QString &)> done) const
{
    if (m_keyringService.isEmpty()) {
        done(sealWith(readOrCreateFileKey(), password));
        return;
    }
    // Answered once: by the keyring, or by the key file when the keyring fails or keeps quiet.
    auto answered = std::make_shared<bool>(false);
    const PasswordVault vault = *this;
    const auto finish = [vault, password, done, answered](const QByteArray &keyringKey) {
        if (std::exchange(*answered, true))
            return;
        done(sealWith(keyringKey.isEmpty() ? vault.readOrCreateFileKey() : keyringKey, password));
    };
    QTimer::singleShot(keyringTimeoutMs, context, [finish] { finish({}); });

    auto *read = new QKeychain::ReadPasswordJob(m_keyringService);
    read->setKey(QString::fromLatin1(keyringEntry));
    QObject::connect(read, &QKeychain::Job::finished, context, [vault, finish, context](QKeychain::Job *job) {
        const QKeychain::Error error = job->error();
        const QByteArray stored = static_cast<QKeychain::ReadPasswordJob *>(job)->binaryData();
        if (error == QKeychain::NoError && isKey(stored)) {
            finish(stored);
            return;
        }
        if (error != QKeychain::NoError && error != QKeychain::EntryNotFound) {
            qCDebug(lcApp).noquote() << "keyring not used:" << job->errorString();
            finish({});
            return;
        }
        // A key file of a run without a keyring moves in, so that what it sealed still opens.
        const QByteArray fromFile = vault.readKeyFile();
        const QByteArray key = fromFile.isEmpty() ? newKey() : fromFile;
        auto *write = new QKeychain::WritePasswordJob(vault.m_keyringService);
        write->setKey(QString::fromLatin1(keyringEntry));
        write->setBinaryData(key);
        QObject::connect(write, &QKeychain::Job::finished, context, [vault, finish, key](QKeychain::Job *written) {
            if (written->error() != QKeychain::NoError) {
                qCDebug(lcApp).noquote() << "keyring not used:" << written->errorString();
                finish({});
                return;
            }
            QFile::remove(vault.m_keyFilePath);
            finish(key);
        });
        write->start();
    });
    read->start();
}

QString PasswordVault::sealWith(const QByteArray &key, const QString &password)
{
    if (!sodiumReady() || key.isEmpty())
        return {};
    const QByteArray message = password.toUtf8();
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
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
    if (!hasProtectedForm(stored))
        return std::nullopt;
    const QByteArray key = readKey();
    if (key.isEmpty())
        return std::nullopt;
    const QByteArray sealed = QByteArray::fromBase64(stored.toLatin1());
    const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
    const qsizetype boxSize = sealed.size() - qsizetype(crypto_secretbox_NONCEBYTES);
    QByteArray message(boxSize - qsizetype(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(message.data()),
                                   nonce + crypto_secretbox_NONCEBYTES, size_t(boxSize), nonce,
                                   reinterpret_cast<const unsigned char *>(key.constData()))
        != 0)
        return std::nullopt;
    return QString::fromUtf8(message);
}

bool PasswordVault::hasProtectedForm(const QString &stored)
{
    const auto decoded = QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.size() >= qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
}

QString PasswordVault::unprotectOrKeep(const QString &stored) const
{
    if (const std::optional<QString> password = unprotect(stored))
        return *password;
    return hasProtectedForm(stored) ? QString() : stored;
}
