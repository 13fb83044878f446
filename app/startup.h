#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QCoreApplication;

// Steps of the start-up sequence that need no window.
namespace Startup {

// The interface scale factor: the value of QT_SCALE_FACTOR when the user's environment sets one, else 1.
double scaleFactor();
// The factor as Qt's general number format with 6 significant digits (1 -> "1", 1.25 -> "1.25").
QString scaleFactorText(double factor);

// The switches the program asks the embedded browser for. Web security stays on: with it off, a frame of any
// site inside a service page could read that page and drive the bridge.
QStringList engineSwitches();

// The arguments the process was started with, then engineSwitches().
// The strings live as long as the returned object; argv() ends with a null pointer.
class Arguments
{
public:
    Arguments(int argc, char **argv);
    int &argc() { return m_argc; }
    char **argv() { return m_pointers.data(); }

private:
    std::vector<QByteArray> m_strings;
    std::vector<char *> m_pointers;
    int m_argc = 0;
};

// Empties the browser's disk caches: deletes the folders "Cache", "Code Cache" and "GPUCache" (any letter
// case) directly under root and leaves everything else. Returns the paths it removed.
QStringList cleanBrowserCache(const QString &root);

// Starts the updater detached when it is there; the result is ignored.
void startUpdater(const QString &path);

// The program version compiled in by the build; empty when the build sets none.
QString readProgramVersion();

// Installs Qt's own Chinese texts (standard dialogs, buttons, shortcuts) and makes Chinese the default locale,
// since the whole program speaks Chinese. False when Qt's texts are not installed (Debian:
// qt6-translations-l10n); the English texts stay then.
bool installQtTranslations(QCoreApplication &application);

// The options the program answers itself. --help and --version print and end the process before any window
// opens; every other argument (Qt's, the browser engine's) is left alone. Returns whether --verbose was given.
bool handleCommandLine(int argc, char **argv);

// Adds the certificates of the PEM file at pemPath to the authorities that new TLS connections trust, beside the
// system's; for a test bed whose server holds a certificate of its own making (VERDO_EXTRA_CA_FILE names the
// file). Certificates are still checked. False, and nothing changed, when the file holds no certificate.
bool trustExtraAuthorities(const QString &pemPath);

} // namespace Startup
