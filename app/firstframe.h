#pragma once

#include <functional>

class QWidget;

// Calls back once, right after widget's window has put its first frame on the screen (its first expose,
// whose handling paints and flushes it), from the event loop.
void whenFirstFrameShown(QWidget *widget, std::function<void()> callback);
