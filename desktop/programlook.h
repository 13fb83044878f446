#pragma once

#include <QPalette>

// The colours of the program's own windows. They are drawn for a light sheet (white login page, light title
// strip, green buttons), so the program pins one light palette instead of taking half of its colours from the
// desktop: with a dark desktop theme, texts the style sheet leaves to the palette came out light on the
// style sheet's light backgrounds. The web pages inside keep their own colours.
namespace ProgramLook {

// Every colour role of every group set, so that nothing of the desktop's palette shows through.
QPalette palette();
// Makes palette() the application's and the tool tips' palette, and asks the desktop for its light scheme
// where Qt can ask (6.8 and later). Called once, before the first window.
void apply();

} // namespace ProgramLook
