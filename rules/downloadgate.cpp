/*
 * Lets a download through on one of two grounds, tried in order: a recent input not yet spent, or
 * enough time since the last download that went without one.
 */
#include "downloadgate.h"

DownloadGate::DownloadGate(qint64 intervalMs, qint64 clickWindowMs)
    : m_intervalMs(intervalMs)
    , m_clickWindowMs(clickWindowMs)
{
}

bool DownloadGate::allow(qint64 nowMs, std::optional<qint64> lastUserInputMs)
{
    // An input at 1000 serves a download at 2000; a second at 2500 finds it spent and falls to the
    // interval.
    const bool freshInput = lastUserInputMs && nowMs - *lastUserInputMs <= m_clickWindowMs
                            && (!m_usedInputMs || *lastUserInputMs > *m_usedInputMs);
    if (freshInput) {
        m_usedInputMs = lastUserInputMs;
        return true;
    }
    if (m_lastUnclickedMs && nowMs - *m_lastUnclickedMs < m_intervalMs)
        return false;
    m_lastUnclickedMs = nowMs;
    return true;
}
