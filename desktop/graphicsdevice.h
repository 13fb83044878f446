#pragma once

#include <QProcessEnvironment>
#include <QStringList>

// Whether the program draws its pages through OpenGL or with the processor alone. Without a graphics device
// OpenGL is itself drawn by the processor (Mesa's llvmpipe): the browser engine's compositing through it
// only adds the LLVM compiler to the process (some 40 MB) and the driver's start to the engine's.
namespace GraphicsDevice {

// The graphics device nodes this machine offers the program (/dev/dri's and NVIDIA's).
QStringList deviceNodes();

// Software drawing where no device node is there or the user asked Mesa for software (LIBGL_ALWAYS_SOFTWARE),
// unless the user chose Qt Quick's back-end (QT_QUICK_BACKEND, QSG_RHI_BACKEND), which Qt then follows.
bool softwareDrawing(const QStringList &deviceNodes, const QProcessEnvironment &environment);

// The decision for this process, made once.
bool softwareDrawing();

} // namespace GraphicsDevice
