/*
 * Keeps the largest delay seen between timer ticks, while a query also counts the still open gap
 * since the last tick.
 */
#include "stallmeter.h"

#include <QTimerEvent>

#include <algorithm>

StallMeter::StallMeter(int graceMs, QObject *parent)
    : QObject(parent)
    , m_graceMs(graceMs)
{
    m_clock.start();
    startTimer(intervalMs, Qt::PreciseTimer);
}

qint64 StallMeter::stallAfter(qint64 previousTick, qint64 tick, qint64 intervalMs, qint64 graceEnd)
{
    // The loop was free again one interval after the previous tick; anything later was a stall.
    const qint64 stallStart = std::max(previousTick + intervalMs, graceEnd);
    // With the 5 ms interval and the grace over, ticks at 1000 and 1042 give 1042 - 1005 = 37; an
    // early tick gives 0.
    return std::max<qint64>(0, tick - stallStart);
}

qint64 StallMeter::longestStallMs() const
{
    return std::max(m_longest, stallAfter(m_previousTick, m_clock.elapsed(), intervalMs, m_graceMs));
}

void StallMeter::timerEvent(QTimerEvent *event)
{
    Q_UNUSED(event)
    const qint64 now = m_clock.elapsed();
    m_longest = std::max(m_longest, stallAfter(m_previousTick, now, intervalMs, m_graceMs));
    m_previousTick = now;
}
