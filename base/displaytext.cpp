/*
 * Filters a copy of the text; each control is a single UTF-16 unit, so testing units suffices.
 */
#include "displaytext.h"

QString withoutDirectionControls(const QString &text)
{
    QString shown = text;
    shown.removeIf([](QChar c) {
        const char16_t code = c.unicode();
        return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
    });
    return shown;
}
