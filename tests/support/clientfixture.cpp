/*
 * Sets up the surroundings of a client under test: a listening sandbox server, a folder of
 * endpoint tables named by an environment variable, and a settings file in the private home.
 * Construct it before the code under test looks up its endpoints or settings, and check isReady()
 * first, since a failed start is reported only there.
 */
#include "clientfixture.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

ClientFixture::ClientFixture(const SandboxOptions &options)
    : server(options)
{
    QStandardPaths::setTestModeEnabled(true);
    QDir().mkpath(dataDir());
    // Listening comes first because the tables need the server's address; if it fails, no tables
    // are written.
    m_ready = server.listen() && server.writeEndpoints(m_endpoints.path());
    qputenv("VERDO_ENDPOINTS_DIR", m_endpoints.path().toUtf8());
}

ClientFixture::~ClientFixture()
{
    qunsetenv("VERDO_ENDPOINTS_DIR");
}

QString ClientFixture::dataDir() const
{
    return m_home.path() + "/data";
}

void ClientFixture::writeSettings(const QByteArray &json) const
{
    QFile file(dataDir() + "/VerdoApp.dat");
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(json);
}

void ClientFixture::setEndpoint(const QString &key, const QString &address) const
{
    // "Account.signInUrl" splits at the first dot into the file Account.json and its member
    // signInUrl.
    const QString table = key.section(u'.', 0, 0);
    const QString entry = key.section(u'.', 1);
    QFile file(m_endpoints.path() + u'/' + table + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadWrite))
        return;
    QJsonObject members = QJsonDocument::fromJson(file.readAll()).object();
    members.insert(entry, address);
    // Truncating also moves the write position back to the start, so a shorter table leaves no old
    // text behind.
    file.resize(0);
    file.write(QJsonDocument(members).toJson());
}

QByteArray ClientFixture::readSettings() const
{
    // A file that can't be opened reads the same as an empty one.
    QFile file(dataDir() + "/VerdoApp.dat");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
