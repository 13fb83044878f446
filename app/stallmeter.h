#pragma once

#include <QElapsedTimer>
#include <QObject>

// Watches the event loop of the thread it lives on: a timer due every few milliseconds tells, by how late it
// comes, how long the loop was kept from handling input (a person's keys and clicks wait that long).
class StallMeter : public QObject
{
public:
    // Stalls count from graceMs after the meter starts: what happens before, the person has not yet reacted to.
    explicit StallMeter(int graceMs, QObject *parent = nullptr);

    // The grace a window gets after it appears: nobody has reacted to it yet.
    static constexpr int windowGraceMs = 300;

    // The longest time the loop was unavailable after the grace period, in milliseconds, the time since the
    // last tick included (a stall may end in the very event that asks, such as a click that closes a dialog).
    qint64 longestStallMs() const;

    // The part of the gap between two ticks, beyond the tick interval, that lies after graceEnd.
    static qint64 stallAfter(qint64 previousTick, qint64 tick, qint64 intervalMs, qint64 graceEnd);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    static constexpr int intervalMs = 5;
    const qint64 m_graceMs;
    QElapsedTimer m_clock;
    qint64 m_previousTick = 0;
    qint64 m_longest = 0;
};
