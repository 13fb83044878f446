#pragma once

#include <QString>

// What the sign-in fields take: numbers and codes as people paste them (with spaces, dashes, a line break at
// the end) come out as their digits, and no field takes a page of text.
namespace SignInInput {

// The service's mobile numbers have 11 digits; an SMS code is short, whatever its characters.
inline constexpr int maxPhoneDigits = 11;
inline constexpr int maxCodeLength = 16;
inline constexpr int maxPasswordLength = 64;

// The text without spaces (of any width, line breaks and tabs included) and dashes. cursor, when given, is
// a position in text and is moved to the same place in the result.
QString withoutSeparators(const QString &text, int *cursor = nullptr);

// Whether the text holds a line break, which no password has: it came with a paste.
bool hasLineBreak(const QString &text);

} // namespace SignInInput
