#include "globaldata.h"

#include "logging.h"
#include "passwordvault.h"
#include "zoomsteps.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static const char settingsFileName[] = "VerdoApp.dat";

GlobalData::GlobalData(const QString &dataDir)
    : m_dataDir(dataDir)
{
    removeSaveLeftovers();
    loadSettings();
    loadStyleSheet();
}

GlobalData::~GlobalData() = default;

QString GlobalData::settingsFilePath() const
{
    return m_dataDir + u'/' + QLatin1String(settingsFileName);
}

void GlobalData::removeSaveLeftovers() const
{
    // A save killed between writing its temporary file and renaming it leaves the file behind; only this
    // copy of the program writes here, so any such file is a leftover.
    QDir dir(m_dataDir);
    const QStringList leftovers =
        dir.entryList({QLatin1String(settingsFileName) + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden);
    for (const QString &name : leftovers)
        dir.remove(name);
}

static bool readFlag(const QJsonValue &value)
{
    // Only the number 1 counts; JSON true and false read as false.
    return value.isDouble() && value.toDouble() == 1.0;
}

// Opened without blocking and read only when it is a plain file: a FIFO in its place would hold the start.
static bool openPlainFile(QFile &file, const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)
        || !file.open(fd, QIODevice::ReadOnly | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

// A settings file that cannot be read is kept under another name, so that the next save does not overwrite what
// the user may still want from it. The name is not one of a save's leftovers, which the next start removes.
static void setAside(const QString &path, const char *why)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path + QStringLiteral(".broken-") + stamp;
    for (int n = 1; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".broken-") + stamp + u'-' + QString::number(n);
    if (QFile::rename(path, aside))
        qCWarning(lcApp).noquote() << "the settings file" << why << "- kept as" << aside << "; the defaults hold";
    else
        qCWarning(lcApp).noquote() << "the settings file" << why << "and cannot be kept aside; the defaults hold";
}

void GlobalData::loadSettings()
{
    QFile file;
    if (!openPlainFile(file, settingsFilePath()))
        return;
    // A few hundred bytes are normal: a huge file is not read into memory at all.
    constexpr qint64 maxSettingsBytes = 1024 * 1024;
    if (file.size() > maxSettingsBytes) {
        file.close();
        setAside(settingsFilePath(), "is larger than 1 MiB");
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) {
        file.close();
        setAside(settingsFilePath(), "is not a JSON object");
        return;
    }
    const QJsonObject settings = document.object();
    if (settings.contains(u"re"))
        m_bRememberPwd = readFlag(settings.value(u"re"));
    if (settings.contains(u"u"))
        m_userName = settings.value(u"u").toString();
    if (settings.contains(u"p")) {
        const QString stored = settings.value(u"p").toString();
        m_password = PasswordVault().unprotectOrKeep(stored);
        // What opened with this user's key is written back as it is, without asking the keyring again.
        if (!m_password.isEmpty() && PasswordVault::hasProtectedForm(stored)) {
            m_sealedPassword = stored;
            m_sealedFrom = m_password;
        }
    }
    if (settings.contains(u"downfoler"))
        m_downloadFolder = settings.value(u"downfoler").toString();
    if (settings.contains(u"isautologin"))
        m_bAutoLogin = readFlag(settings.value(u"isautologin"));
    if (settings.contains(u"isshowfloat"))
        m_bShowFloat = readFlag(settings.value(u"isshowfloat"));
    m_zoomFactor = ZoomSteps::bounded(settings.value(u"zoom").toDouble(ZoomSteps::normal));
    m_bSettingsLoaded = true;
}

void GlobalData::loadStyleSheet()
{
    QFile style(QStringLiteral(":/Resource/qss/mystyle.css"));
    if (!style.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = style.readAll();
    const qsizetype end = bytes.indexOf('\0');
    m_styleSheet = QString::fromLatin1(end < 0 ? bytes : bytes.left(end));
}

QString GlobalData::rememberedPassword()
{
    // The keyring is asked only when there is a password to keep: a sign-in without "记住密码" touches nothing.
    if (!m_bRememberPwd || m_password.isEmpty())
        return {};
    if (m_sealedFrom != m_password && !m_sealing) {
        // Sealed while the program goes on; the settings are saved again once the seal is there.
        m_sealing = true;
        auto answeredAtOnce = std::make_shared<bool>(true);
        const QString password = m_password;
        PasswordVault().protectLater(password, &m_sealContext, [this, password, answeredAtOnce](const QString &sealed) {
            m_sealing = false;
            if (sealed.isEmpty()) {
                qCWarning(lcApp) << "the password is not remembered: no key to seal it could be stored";
                return;
            }
            m_sealedPassword = sealed;
            m_sealedFrom = password;
            if (!*answeredAtOnce)
                saveSettings();
        });
        *answeredAtOnce = false;
    }
    return m_sealedFrom == m_password ? m_sealedPassword : QString();
}

void GlobalData::saveSettings()
{
    QJsonObject settings;
    settings.insert(u"re", m_bRememberPwd ? 1 : 0);
    settings.insert(u"u", m_userName);
    settings.insert(u"p", rememberedPassword());
    settings.insert(u"downfoler", m_downloadFolder);
    settings.insert(u"isautologin", m_bAutoLogin ? 1 : 0);
    settings.insert(u"isshowfloat", m_bShowFloat ? 1 : 0);
    if (!qFuzzyCompare(m_zoomFactor, ZoomSteps::normal))
        settings.insert(u"zoom", m_zoomFactor);

    // Written to a temporary file and renamed over the old one, so a failed write never loses the last
    // good settings; the file holds the user name and the protected password, so only the user may read it.
    // Unbuffered, so that a short write shows in write()'s result instead of vanishing in a later flush.
    QSaveFile file(settingsFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered))
        return;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray json = QJsonDocument(settings).toJson(QJsonDocument::Indented);
    if (file.write(json) != json.size()) {
        file.cancelWriting();
        return;
    }
    // From now on the settings are those of the file, as if read at start (automatic sign-in relies on that).
    if (file.commit())
        m_bSettingsLoaded = true;
}

void GlobalData::forgetSignIn()
{
    m_bSignedOut = true;
    m_bSessionEnded = false;
    m_bAutoLogin = false;
    m_password.clear();
    saveSettings();
}
