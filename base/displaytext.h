#pragma once

#include <QString>

// A text from a server or a page (an account set's or the user's name, a menu title, a page's notice) as the
// program's own labels, menus and notices show it: without the bidirectional embedding, override and isolate
// controls (U+202A to U+202E, U+2066 to U+2069), so that it cannot make itself or the text around it read
// backwards. Right-to-left letters keep their own direction.
QString withoutDirectionControls(const QString &text);
