/*
 * Decides between OpenGL and processor drawing from the environment first and the device nodes
 * second.
 */
#include "graphicsdevice.h"

#include "logging.h"

#include <QDir>

namespace GraphicsDevice {

QStringList deviceNodes()
{
    QStringList nodes;
    const QDir dri(QStringLiteral("/dev/dri"));
    // Device nodes are not regular files, so they are listed only with QDir::System; a missing
    // folder adds nothing.
    for (const QString &name : dri.entryList({QStringLiteral("card*"), QStringLiteral("renderD*")}, QDir::System))
        nodes << dri.filePath(name);
    const QDir dev(QStringLiteral("/dev"));
    // The digit keeps out control nodes such as nvidiactl.
    for (const QString &name : dev.entryList({QStringLiteral("nvidia[0-9]*")}, QDir::System))
        nodes << dev.filePath(name);
    return nodes;
}

bool softwareDrawing(const QStringList &deviceNodes, const QProcessEnvironment &environment)
{
    // Being set is enough, even to an empty value.
    if (environment.contains(QStringLiteral("QT_QUICK_BACKEND")) || environment.contains(QStringLiteral("QSG_RHI_BACKEND")))
        return false;
    const QString mesaSoftware = environment.value(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"));
    if (!mesaSoftware.isEmpty() && mesaSoftware != u'0' && mesaSoftware.compare(u"false", Qt::CaseInsensitive) != 0)
        return true;
    return deviceNodes.isEmpty();
}

bool softwareDrawing()
{
    // Settled at the first call; later changes to the environment have no effect.
    static const bool software = [] {
        const bool decided = softwareDrawing(deviceNodes(), QProcessEnvironment::systemEnvironment());
        qCDebug(lcApp) << "pages drawn" << (decided ? "by the processor (no graphics device)" : "through OpenGL");
        return decided;
    }();
    return software;
}

} // namespace GraphicsDevice
