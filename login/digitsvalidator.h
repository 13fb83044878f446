#pragma once

#include <QValidator>

// A field of digits, at most maxDigits of them. Spaces, dashes and line breaks are taken out before the digits
// are judged, so a pasted "138 0000-0000" arrives as its digits instead of being refused whole.
class DigitsValidator final : public QValidator
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DigitsValidator)
public:
    DigitsValidator(int maxDigits, QObject *parent);

    State validate(QString &input, int &pos) const override;

private:
    int m_maxDigits;
};
