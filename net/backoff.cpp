#include "backoff.h"

#include <algorithm>

int Backoff::nextDelay()
{
    // Widened so that a long run of retries with no cap in reach cannot overflow.
    const qint64 delay = m_retries == 0 ? m_firstDelayMs : qint64(m_lastDelayMs) * m_factor;
    m_lastDelayMs = int(std::min<qint64>(delay, m_capMs));
    ++m_retries;
    return m_lastDelayMs;
}

static RetryPolicies &policies()
{
    static RetryPolicies instance;
    return instance;
}

const RetryPolicies &RetryPolicies::current()
{
    return policies();
}

void RetryPolicies::set(const RetryPolicies &newPolicies)
{
    policies() = newPolicies;
}
