#pragma once

#include <QStringList>

// Collects every log line while it lives (and still prints them). The program's debug lines are off by
// default; withDebugLines turns them on for as long as the capture lives.
class LogCapture
{
public:
    explicit LogCapture(bool withDebugLines = false);
    ~LogCapture();

    QStringList lines() const;
    // The lines that contain any of the given texts.
    QStringList linesContaining(const QStringList &secrets) const;

private:
    bool m_withDebugLines;
};
