#pragma once

#include <QObject>
#include <QTimer>

#include <utility>

// The delays between the tries of a repeated request: the first delay, then each one factor times the one
// before, never above the cap; after maxRetries delays it is exhausted (unlimited: never).
class Backoff
{
public:
    static constexpr int unlimited = 0;

    constexpr Backoff(int firstDelayMs, int factor, int capMs, int maxRetries)
        : m_firstDelayMs(firstDelayMs)
        , m_factor(factor)
        , m_capMs(capMs)
        , m_maxRetries(maxRetries)
    {
    }

    bool exhausted() const { return m_maxRetries != unlimited && m_retries >= m_maxRetries; }
    // The delay before the next try, counted as one retry. Not to be called once exhausted.
    int nextDelay();
    // The request succeeded: the next failure starts again from the first delay.
    void reset() { m_retries = 0; }

    // Runs retry after the next delay in context's thread; false, and nothing runs, once exhausted.
    template <typename Functor> bool retryLater(const QObject *context, Functor &&retry)
    {
        if (exhausted())
            return false;
        QTimer::singleShot(nextDelay(), context, std::forward<Functor>(retry));
        return true;
    }

private:
    int m_firstDelayMs;
    int m_factor;
    int m_capMs;
    int m_maxRetries;
    int m_retries = 0;
    int m_lastDelayMs = 0;
};
