#include "clientfixture.h"
#include "formrequest.h"
#include "logging.h"
#include "replyvalue.h"
#include "requestsender.h"
#include "startup.h"

#include <QSignalSpy>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

// A process of its own: the authorities added here stay in the default TLS configuration for the rest of it.
class TestExtraAuthorities : public QObject
{
    Q_OBJECT

    static ReplyValue fetchIcon(const ClientFixture &fixture)
    {
        QObject owner;
        RequestSender sender(&owner);
        QNetworkReply *reply = sender.get(
            buildFormRequest(fixture.server.baseUrl().toString() + "/Image/App/Default/menuicon_3101.png", {}));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        [&] { QVERIFY(finished.wait(15000)); }();
        return readReply(reply, lcApp, QStringLiteral("test request"));
    }

    // The certificate the sandbox presents, read without checking it, as a PEM file in dir.
    static QString savePresentedCertificate(const ClientFixture &fixture, const QTemporaryDir &dir)
    {
        QSslSocket socket;
        socket.setPeerVerifyMode(QSslSocket::VerifyNone);
        QSignalSpy encrypted(&socket, &QSslSocket::encrypted);
        socket.connectToHostEncrypted("127.0.0.1", fixture.server.port());
        if (!encrypted.wait(10000))
            return {};
        const QString path = dir.filePath("sandbox.pem");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(socket.peerCertificate().toPem()) <= 0)
            return {};
        return path;
    }

private slots:
    void serverIsTrustedOnlyOnceItsCertificateIsAdded()
    {
        SandboxOptions options;
        options.tls = true;
        ClientFixture fixture(options);
        QVERIFY(fixture.isReady());
        QTemporaryDir dir;
        const QString certificate = savePresentedCertificate(fixture, dir);
        QVERIFY(!certificate.isEmpty());
        QVERIFY(fetchIcon(fixture).tlsFailure);

        const QString empty = dir.filePath("empty.pem");
        QFile(empty).open(QIODevice::WriteOnly);
        QVERIFY(!Startup::trustExtraAuthorities(empty));
        QVERIFY(!Startup::trustExtraAuthorities(dir.filePath("missing.pem")));
        QVERIFY(fetchIcon(fixture).tlsFailure);

        const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
        QVERIFY(Startup::trustExtraAuthorities(certificate));
        const ReplyValue reply = fetchIcon(fixture);
        QVERIFY(!reply.tlsFailure);
        QVERIFY(reply.succeeded());
        // The system's authorities are still trusted beside the added one.
        const QList<QSslCertificate> trusted = QSslConfiguration::defaultConfiguration().caCertificates();
        for (const QSslCertificate &authority : system)
            QVERIFY(trusted.contains(authority));
    }
};

QTEST_GUILESS_MAIN(TestExtraAuthorities)
#include "tst_extraauthorities.moc"
