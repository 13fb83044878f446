/*
 * Start-up steps that share no variables here, though several change process-wide state: the
 * translators, the default locale and the default TLS configuration. handleCommandLine can create
 * an application object of its own, so it has to run before the program's exists, while
 * installQtTranslations needs one. An Arguments object must outlive any application built from it,
 * because Qt keeps using its count and pointers.
 */
#include "startup.h"

#include "logging.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QProcess>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTranslator>

#include "buildconfig.h"

namespace {

// The file dialog's words for what is not a file, which Qt's Chinese catalogue lacks.
class FileKindTexts final : public QTranslator
{
public:
    using QTranslator::QTranslator;
    // A null string, for another context or a text not in the table, makes Qt go on to the next
    // translator.
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        static const QHash<QByteArray, QString> texts{{"Drive", QStringLiteral("驱动器")},
                                                      {"Folder", QStringLiteral("文件夹")},
                                                      {"Shortcut", QStringLiteral("快捷方式")},
                                                      {"Unknown", QStringLiteral("未知")}};
        return qstrcmp(context, "QAbstractFileIconProvider") == 0 ? texts.value(sourceText) : QString();
    }
    bool isEmpty() const override { return false; }
};

} // namespace

namespace Startup {

double scaleFactor()
{
    bool ok = false;
    // An unset or non-numeric variable leaves ok false, so it gives 1.0 just as 0 or -2 does; 1.5
    // gives 1.5.
    const double fromEnvironment = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok && fromEnvironment > 0 ? fromEnvironment : 1.0;
}

QString scaleFactorText(double factor)
{
    return QString::number(float(factor), 'g', 6);
}

QStringList engineSwitches()
{
    return {QStringLiteral("--disable-setuid-sandbox")};
}

Arguments::Arguments(int argc, char **argv)
{
    for (int i = 0; i < argc; ++i)
        m_strings.emplace_back(argv[i]);
    for (const QString &engineSwitch : engineSwitches())
        m_strings.emplace_back(engineSwitch.toLocal8Bit());
    // Pointers are taken in a second pass, when the list of strings has stopped growing.
    for (QByteArray &string : m_strings)
        m_pointers.push_back(string.data());
    m_pointers.push_back(nullptr);
    // The count leaves out the closing null: two arguments and one switch give 3, with 4 pointers.
    m_argc = int(m_strings.size());
}

QStringList cleanBrowserCache(const QString &root)
{
    qCDebug(lcApp).noquote() << root;
    static const QStringList cacheFolders = {QStringLiteral("Cache"), QStringLiteral("Code Cache"),
                                             QStringLiteral("GPUCache")};
    QStringList removed;
    const QDir rootDir(root);
    const QStringList entries =
        rootDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    // The names were all read beforehand, so deleting inside the loop cannot disturb it; a root
    // that does not exist gives an empty result.
    for (const QString &name : entries) {
        if (!cacheFolders.contains(name, Qt::CaseInsensitive))
            continue;
        const QString path = root + u'/' + name;
        qCDebug(lcApp).noquote() << path;
        QDir(path).removeRecursively();
        removed << path;
    }
    return removed;
}

void startUpdater(const QString &path)
{
    if (QFileInfo(path).isExecutable())
        QProcess::startDetached(path, {});
}

QString readProgramVersion()
{
    const QString version = QString::fromUtf8(BuildConfig::programVersion);
    if (!version.isEmpty())
        qCDebug(lcApp).noquote() << "Get file : " << version;
    return version;
}

bool installQtTranslations(QCoreApplication &application)
{
    // Whatever the desktop's locale (C, English), the program's numbers, dates and file kinds are Chinese too.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // Qt asks the translator installed last first, so this one, installed before the catalogues,
    // answers only where they have nothing.
    QCoreApplication::installTranslator(new FileKindTexts(&application));
    bool installed = true;
    // "qt" holds the base libraries' texts, "qtwebengine" the browser's (its page context menu).
    for (const QString catalog : {QStringLiteral("qt"), QStringLiteral("qtwebengine")}) {
        // The application owns a translator that loaded; one that failed is deleted at once, and
        // the loop still tries the other catalogue.
        auto *translator = new QTranslator(&application);
        if (translator->load(QLocale(QLocale::Chinese, QLocale::China), catalog, QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(translator);
            continue;
        }
        qCInfo(lcApp).noquote() << "Qt's Chinese texts are not installed (qt6-translations-l10n):" << catalog;
        delete translator;
        installed = false;
    }
    return installed;
}

bool handleCommandLine(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Desktop client for the Verdo online accounting service."));
    // Qt's own single-dash options (-platform, -reverse) must not read as bundles of short options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption verbose(QStringLiteral("verbose"), QStringLiteral("Write debug output to the terminal."));
    parser.addOption(verbose);
    // Options of Qt and of the browser engine are unknown here and not an error.
    parser.parse(arguments);

    // showHelp and showVersion end the process, so the return below is reached only without these
    // options, and help wins when both are given. The version text comes from the application
    // object, hence its creation here.
    if (parser.isSet(help) || parser.isSet(version)) {
        QCoreApplication application(argc, argv);
        QCoreApplication::setApplicationVersion(readProgramVersion());
        if (parser.isSet(help))
            parser.showHelp();
        parser.showVersion();
    }
    return parser.isSet(verbose);
}

bool trustExtraAuthorities(const QString &pemPath)
{
    const QList<QSslCertificate> extra = QSslCertificate::fromPath(pemPath, QSsl::Pem);
    // A missing or unreadable file gives an empty list too, and leaving here keeps the default
    // configuration as it was.
    if (extra.isEmpty()) {
        qCWarning(lcApp).noquote() << "no certificate to trust in" << pemPath;
        return false;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // A list set by hand ends Qt's own look-up of the system's authorities, so they join the list.
    QList<QSslCertificate> authorities = configuration.caCertificates();
    // The set only answers whether a certificate is already listed; the list keeps the order. With
    // A, B listed and B, C coming in, the result is A, B, C.
    QSet<QSslCertificate> known(authorities.cbegin(), authorities.cend());
    for (const QSslCertificate &certificate : QSslConfiguration::systemCaCertificates() + extra) {
        if (!known.contains(certificate)) {
            known.insert(certificate);
            authorities.append(certificate);
        }
    }
    configuration.setCaCertificates(authorities);
    // Configurations copied from the default earlier keep their old list, so this has to run
    // before connections are set up.
    QSslConfiguration::setDefaultConfiguration(configuration);
    qCInfo(lcApp).noquote() << "trusting the certificate authorities in" << pemPath << "as well";
    return true;
}

} // namespace Startup
