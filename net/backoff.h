#pragma once

#include <QObject>
#include <QTimer>

#include <optional>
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

    // Runs retry after the next delay in context's thread, and says how long that is; nothing, and nothing runs,
    // once exhausted.
    template <typename Functor> std::optional<int> retryLater(const QObject *context, Functor &&retry)
    {
        if (exhausted())
            return std::nullopt;
        const int delay = nextDelay();
        QTimer::singleShot(delay, context, std::forward<Functor>(retry));
        return delay;
    }

private:
    int m_firstDelayMs;
    int m_factor;
    int m_capMs;
    int m_maxRetries;
    int m_retries = 0;
    int m_lastDelayMs = 0;
};

// Every repeated request of the program and how it waits between its tries, named by what it is for. Each
// user takes its policy when it is built; tests shorten them with RetryPolicies::set() before building.
struct RetryPolicies
{
    // A failed token refresh is tried again after 5 s, for as long as it keeps failing; a refresh the server
    // never answers fails by the transfer time-out and is tried again too.
    Backoff tokenRefresh{5000, 1, 5000, Backoff::unlimited};
    // A picture reply too short to be one (the tip pictures, the QR code) is asked for again a few times.
    Backoff picture{500, 2, 4000, 4};
    // What the window cannot do without (user details, account sets, menu, account-set switch, an account
    // list with no current set) is asked for again until it comes, at a growing distance.
    Backoff sessionData{1000, 2, 30000, Backoff::unlimited};
    // What the window can do without (the tip pictures, the news check) is asked for again after a failed
    // server at a distance of minutes, a few times.
    Backoff afterAWhile{60000, 2, 600000, 6};
    // A service page that failed to load is loaded again, at a growing distance; a short cap, so that the page
    // is back soon after the server.
    Backoff pageReload{2000, 2, 15000, Backoff::unlimited};
    // Refreshing follows the token's lifetime however short it is; the floor only keeps a lifetime of a
    // second or less from turning into a tight loop.
    int refreshFloorMs = 1000;

    static const RetryPolicies &current();
    static void set(const RetryPolicies &policies);
};
