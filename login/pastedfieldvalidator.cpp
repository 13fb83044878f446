/*
 * Strips separators in place, then checks the length and, for Characters::Digits, that only the
 * digits 0 to 9 remain.
 */
#include "pastedfieldvalidator.h"

#include "signininput.h"

#include <algorithm>

PastedFieldValidator::PastedFieldValidator(int maxLength, Characters characters, QObject *parent)
    : QValidator(parent)
    , m_maxLength(maxLength)
    , m_characters(characters)
{
}

QValidator::State PastedFieldValidator::validate(QString &input, int &pos) const
{
    input = SignInInput::withoutSeparators(input, &pos);
    // Measured after the cleaning: "138 0000-0000" has 13 characters but counts as 11.
    if (input.size() > m_maxLength)
        return Invalid;
    if (m_characters == Characters::Digits
        && !std::all_of(input.cbegin(), input.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return Invalid;
    return input.isEmpty() ? Intermediate : Acceptable;
}
