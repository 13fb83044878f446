#pragma once

#include <QRect>

// Where a top-level window goes so that the whole of it is on the screen: the same rect moved (and, when it
// is larger than the available area, shrunk) as little as possible into available. An empty available rect
// (no screen known) leaves the window as it is.
QRect fitIntoScreen(const QRect &window, const QRect &available);
