#pragma once

#include <QtGlobal>

#include <optional>

// Decides which downloads a page may start, so that a page cannot open one "Save as" dialog after another:
// a download that follows a click (or key press) of the user's in the page goes on, each click once; without
// one, at most one per interval goes on. Times are milliseconds on a monotonic clock.
class DownloadGate
{
public:
    explicit DownloadGate(qint64 intervalMs = 5000, qint64 clickWindowMs = 5000);

    // lastUserInputMs: the user's last click or key press in the page, if any. A download that may go counts.
    bool allow(qint64 nowMs, std::optional<qint64> lastUserInputMs);

private:
    qint64 m_intervalMs;
    qint64 m_clickWindowMs;
    std::optional<qint64> m_usedInputMs;
    std::optional<qint64> m_lastUnclickedMs;
};
