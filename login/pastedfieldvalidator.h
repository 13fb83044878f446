#pragma once

#include <QValidator>

// A field of at most maxLength characters that people often paste into: spaces, dashes and line breaks are
// taken out before the text is judged, so a pasted "138 0000-0000" arrives as its digits instead of being
// refused whole.
class PastedFieldValidator final : public QValidator
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PastedFieldValidator)
public:
    enum class Characters { Digits, Any };

    PastedFieldValidator(int maxLength, Characters characters, QObject *parent);

    State validate(QString &input, int &pos) const override;

private:
    int m_maxLength;
    Characters m_characters;
};
