/*
 * Runs the openssl command to make a P-256 key and a self-signed certificate in a temporary
 * directory, then loads both into memory. Any step that fails gives an empty optional.
 */
#include "tlsidentity.h"

#include "sandboxlog.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

std::optional<TlsIdentity> TlsIdentity::create()
{
    // Removed with its contents when the function returns, so the certificate and key have to be
    // read into memory before then.
    QTemporaryDir dir;
    if (!dir.isValid())
        return std::nullopt;
    const QString keyPath = dir.filePath("key.pem");
    const QString certificatePath = dir.filePath("certificate.pem");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                              "-keyout", keyPath, "-out", certificatePath, "-days", "2", "-subj", "/CN=127.0.0.1",
                              "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"});
    // A missing openssl lands here too: waitForFinished gives false when the process never
    // started, as it does after 30 seconds.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        qCWarning(lcSandbox).noquote() << "openssl failed:" << openssl.errorString()
                                       << QString::fromLocal8Bit(openssl.readAllStandardError());
        return std::nullopt;
    }
    QFile keyFile(keyPath);
    QFile certificateFile(certificatePath);
    if (!keyFile.open(QIODevice::ReadOnly) || !certificateFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    TlsIdentity identity{QSslCertificate(&certificateFile), QSslKey(&keyFile, QSsl::Ec)};
    // Both constructors report unreadable PEM as a null object.
    if (identity.certificate.isNull() || identity.key.isNull())
        return std::nullopt;
    return identity;
}
