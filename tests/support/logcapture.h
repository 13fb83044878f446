#pragma once

#include <QStringList>

// Collects every log line while it lives (and still prints them).
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();

    QStringList lines() const;
    // The lines that contain any of the given texts.
    QStringList linesContaining(const QStringList &secrets) const;
};
