#include "browsersettings.h"

#include "browserlog.h"
#include "logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QWebEngineNotification>
#include <QWebEngineProfile>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

struct Settings
{
    QString resourceDirectoryPath;
    QString localesDirectoryPath;
    QString userAgent;
    QString locale;
    QString acceptLanguageList;
    QString cachePath;
    QString storagePath;
    QString dictionariesFolder;
    QStringList spellCheckLanguages;
    bool softwareCompositing = false;
};

Settings &settings()
{
    static Settings values;
    return values;
}

QWebEngineProfile *profile = nullptr;

void setEnvironmentIf(bool condition, const char *name, const QString &value)
{
    if (condition)
        qputenv(name, QFile::encodeName(value));
}

// Everything the engine reads from the environment must be in place before the first profile exists.
void prepareEngineEnvironment(const Settings &values)
{
    // Qt WebEngine then composites in software and leaves OpenGL alone.
    if (values.softwareCompositing)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // A folder of the right name is not enough (a build tree has a "resources" folder of its own): the engine
    // aborts when the folder it is pointed at lacks its files.
    setEnvironmentIf(QFileInfo::exists(values.resourceDirectoryPath + QStringLiteral("/qtwebengine_resources.pak")),
                     "QTWEBENGINE_RESOURCES_PATH", values.resourceDirectoryPath);
    setEnvironmentIf(!QDir(values.localesDirectoryPath).entryList({QStringLiteral("*.pak")}, QDir::Files).isEmpty(),
                     "QTWEBENGINE_LOCALES_PATH", values.localesDirectoryPath);
    // The engine looks for dictionaries in one folder, read once when it first checks a word. A folder the
    // environment names already is someone's deliberate choice and stays.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_DICTIONARIES_PATH") && !values.dictionariesFolder.isEmpty())
        qputenv("QTWEBENGINE_DICTIONARIES_PATH", QFile::encodeName(values.dictionariesFolder));
#ifdef Q_OS_LINUX
    // The page's accessibility tree: before Qt 6.6 the engine builds it on Linux only when this is set, from 6.6
    // on unless it is "0". Either way it is built only while an assistive technology reads the program. A value
    // the environment already holds is the user's choice and stays.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
#endif
#ifdef Q_OS_UNIX
    // Chromium's sandbox refuses to start for root.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    // The user-interface locale (error pages, Intl defaults) is a switch of the engine. Only a plain tag is
    // passed so that the value cannot smuggle in other switches.
    static const QRegularExpression languageTag(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (languageTag.match(values.locale).hasMatch()) {
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        flags += (flags.isEmpty() ? "" : " ") + QByteArray("--lang=") + values.locale.toLatin1();
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
}

// The languages of the checker that have a dictionary in the folder the engine reads; asked for one it lacks,
// the engine only logs an error and checks nothing.
QStringList languagesWithDictionary(const QStringList &languages)
{
    const QDir folder(qEnvironmentVariable("QTWEBENGINE_DICTIONARIES_PATH"));
    QStringList found;
    for (const QString &language : languages) {
        if (folder.exists(language + QStringLiteral(".bdic")))
            found << language;
    }
    return found;
}

// Qt gives a named profile its own folder under the per-user data folder ($XDG_DATA_HOME/<program>/QtWebEngine)
// and writes its preferences there as it makes the profile, before any other path can be set; Qt 6.9's profile
// builder is the first API to name the folder up front. While the profile is made, the data folder is pointed
// into the program's own cache folder, so that nothing lands in the user's data folder.
QWebEngineProfile *makeProfileIn(const QString &folder, const QString &storage)
{
    const QByteArray name = QByteArrayLiteral("XDG_DATA_HOME");
    const bool wasSet = qEnvironmentVariableIsSet(name.constData());
    const QByteArray before = qgetenv(name.constData());
    qputenv(name.constData(), QFile::encodeName(folder + QStringLiteral("/profileDefaults")));
    auto *made = new QWebEngineProfile(QStringLiteral("BrowserView"));
    if (wasSet)
        qputenv(name.constData(), before);
    else
        qunsetenv(name.constData());
    made->setPersistentStoragePath(storage);
    made->setCachePath(folder);
    return made;
}

// The profile must go before Qt WebEngine tears the engine down; post routines run in reverse order of
// registration, and the engine registers its own when the first profile starts it.
void deleteProfile()
{
    delete profile;
    profile = nullptr;
}

} // namespace

void BrowserSettings::setResourceDirectoryPath(const QString &path)
{
    settings().resourceDirectoryPath = path;
}

void BrowserSettings::setLocalesDirectoryPath(const QString &path)
{
    settings().localesDirectoryPath = path;
}

void BrowserSettings::setUserAgent(const QString &agent)
{
    settings().userAgent = agent;
}

void BrowserSettings::setSoftwareCompositing(bool software)
{
    settings().softwareCompositing = software;
}

void BrowserSettings::setLocale(const QString &locale)
{
    settings().locale = locale;
}

void BrowserSettings::setAcceptLanguageList(const QString &languages)
{
    settings().acceptLanguageList = languages;
}

void BrowserSettings::setCachePath(const QString &path)
{
    settings().cachePath = path;
}

void BrowserSettings::setStoragePath(const QString &path)
{
    settings().storagePath = path;
}

void BrowserSettings::setSpellCheck(const QString &folder, const QStringList &languages)
{
    settings().dictionariesFolder = folder;
    settings().spellCheckLanguages = languages;
}

void BrowserSettings::startEngine()
{
    sharedProfile();
}

QWebEngineProfile *BrowserSettings::sharedProfile()
{
    if (profile)
        return profile;

    const Settings &values = settings();
    prepareEngineEnvironment(values);
    const auto makeProfile = [&values] {
        if (values.cachePath.isEmpty()) {
            profile = new QWebEngineProfile;
        } else {
            const QString cache = QDir(values.cachePath).absolutePath();
            profile =
                makeProfileIn(cache, values.storagePath.isEmpty() ? cache : QDir(values.storagePath).absolutePath());
        }
    };
    // Composited in software, the engine finds no OpenGL to draw with, as it should, and says so as it starts.
    if (values.softwareCompositing)
        runWithoutWarning(QStringLiteral("No suitable graphics backend found"), makeProfile);
    else
        makeProfile();
    qAddPostRoutine(deleteProfile);
    if (!values.userAgent.isEmpty())
        profile->setHttpUserAgent(values.userAgent);
    if (!values.acceptLanguageList.isEmpty())
        profile->setHttpAcceptLanguage(values.acceptLanguageList);
    if (const QStringList languages = languagesWithDictionary(values.spellCheckLanguages); !languages.isEmpty()) {
        profile->setSpellCheckLanguages(languages);
        profile->setSpellCheckEnabled(true);
        qCDebug(lcBrowserLayer) << "spell check:" << languages;
    } else if (!values.spellCheckLanguages.isEmpty()) {
        qCInfo(lcBrowserLayer) << "spell check off: no dictionary for" << values.spellCheckLanguages << "in"
                               << qEnvironmentVariable("QTWEBENGINE_DICTIONARIES_PATH");
    }
    qCDebug(lcBrowserLayer) << "browser profile:" << (profile->isOffTheRecord() ? "in memory" : "persistent")
                            << profile->persistentStoragePath();
    return profile;
}

void BrowserSettings::setNotificationPresenter(const NotificationPresenter &presenter)
{
    sharedProfile()->setNotificationPresenter(presenter ? presenter : [](std::unique_ptr<QWebEngineNotification>) {});
}
