/*
 * Keeps yes/no choices in an INI file. The public accessors pair a key with flag() or setFlag(),
 * which build a QSettings for the call, so this class holds nothing but the path.
 */
#include "programsettings.h"

#include "apppaths.h"
#include "logging.h"

#include <QSettings>

namespace {

const QString doNotDisturbKey = QStringLiteral("notifications/doNotDisturb");
const QString startInTrayKey = QStringLiteral("autostart/startInTray");

} // namespace

ProgramSettings::ProgramSettings()
    : m_filePath(AppPaths::preferencesPath())
{
}

bool ProgramSettings::doNotDisturb() const
{
    return flag(doNotDisturbKey);
}

void ProgramSettings::setDoNotDisturb(bool on)
{
    setFlag(doNotDisturbKey, on);
}

bool ProgramSettings::startInTray() const
{
    return flag(startInTrayKey);
}

void ProgramSettings::setStartInTray(bool on)
{
    setFlag(startInTrayKey, on);
}

bool ProgramSettings::flag(const QString &key) const
{
    // A key not yet written reads as false.
    return QSettings(m_filePath, QSettings::IniFormat).value(key, false).toBool();
}

void ProgramSettings::setFlag(const QString &key, bool on)
{
    QSettings settings(m_filePath, QSettings::IniFormat);
    settings.setValue(key, on);
    // Writes now, so that status() tells of this write; a failure is logged and the caller does
    // not learn of it.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        qCWarning(lcApp).noquote() << "cannot write the program's settings:" << m_filePath;
}
