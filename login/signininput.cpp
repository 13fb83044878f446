/*
 * Cleans typed or pasted text one QChar at a time and tells whether it spans lines; neither
 * function keeps state.
 */
#include "signininput.h"

namespace SignInInput {

QString withoutSeparators(const QString &text, int *cursor)
{
    QString kept;
    kept.reserve(text.size());
    int movedCursor = cursor ? *cursor : 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!c.isSpace() && c.category() != QChar::Punctuation_Dash) {
            kept.append(c);
            continue;
        }
        // Only characters dropped before the cursor pull it left: "12-34" with cursor 4 loses the
        // dash at 2, so the cursor becomes 3.
        if (cursor && i < *cursor)
            --movedCursor;
    }
    if (cursor)
        *cursor = movedCursor;
    return kept;
}

bool hasLineBreak(const QString &text)
{
    for (const QChar c : text) {
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return true;
    }
    return false;
}

} // namespace SignInInput
