/*
 * Cleans the text in place and then judges it, so the limit counts only what is left.
 */
#include "digitsvalidator.h"

#include "signininput.h"

#include <utility>

DigitsValidator::DigitsValidator(int maxDigits, QObject *parent)
    : QValidator(parent)
    , m_maxDigits(maxDigits)
{
}

QValidator::State DigitsValidator::validate(QString &input, int &pos) const
{
    input = SignInInput::withoutSeparators(input, &pos);
    if (input.size() > m_maxDigits)
        return Invalid;
    for (const QChar c : std::as_const(input)) {
        if (c < u'0' || c > u'9')
            return Invalid;
    }
    // Intermediate lets the user empty the field without the empty text counting as valid.
    return input.isEmpty() ? Intermediate : Acceptable;
}
