/*
 * Takes over Qt's opening of the listed address schemes and passes each address to a separate
 * xdg-open process.
 */
#include "desktophandoff.h"

#include "logging.h"

#include <QDesktopServices>
#include <QProcess>

static const char *const schemes[] = {"http", "https", "file"};

DesktopHandOff::DesktopHandOff(const QProcessEnvironment &startEnvironment)
    : m_environment(startEnvironment)
{
    // Qt calls the slot by this name, so renaming open() breaks the hand-off without a compile
    // error.
    for (const char *scheme : schemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
}

DesktopHandOff::~DesktopHandOff()
{
    for (const char *scheme : schemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void DesktopHandOff::open(const QUrl &url)
{
    QProcess opener;
    opener.setProgram(QStringLiteral("xdg-open"));
    opener.setArguments({url.toString(QUrl::FullyEncoded)});
    opener.setProcessEnvironment(m_environment);
    opener.setStandardOutputFile(QProcess::nullDevice());
    opener.setStandardErrorFile(QProcess::nullDevice());
    // Only a failed start is noticed; what xdg-open does afterwards is not waited for.
    if (!opener.startDetached())
        qCWarning(lcApp).noquote() << "the desktop cannot open" << url.scheme() << "addresses: xdg-open did not start";
}
