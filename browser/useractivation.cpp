/*
 * Judges top-frame navigations by the time of the latest input and the frame origin named for it.
 * A new input drops the earlier answer and any held navigation, and its serial makes late answers
 * to older inputs void.
 */
#include "useractivation.h"

#include <utility>

quint64 UserActivation::inputAt(qint64 nowMs)
{
    m_inputMs = nowMs;
    m_frameOrigin.reset();
    m_heldUrl.clear();
    m_heldInitiator.clear();
    return ++m_serial;
}

QUrl UserActivation::frameNamed(quint64 serial, const QString &frameOrigin, qint64 nowMs)
{
    if (serial != m_serial)
        return {};
    m_frameOrigin = frameOrigin;
    const QUrl held = std::exchange(m_heldUrl, QUrl());
    const QString heldInitiator = std::exchange(m_heldInitiator, QString());
    // Judged again at the present time: for input at 1000, an answer at 3001 releases nothing.
    return !held.isEmpty() && judge(heldInitiator, nowMs) == Verdict::Allow ? held : QUrl();
}

UserActivation::Verdict UserActivation::judge(const QString &initiatorOrigin, qint64 nowMs) const
{
    if (!recent(nowMs))
        return Verdict::Refuse;
    if (!m_frameOrigin)
        return Verdict::Hold;
    return !m_frameOrigin->isEmpty() && *m_frameOrigin == initiatorOrigin ? Verdict::Allow : Verdict::Refuse;
}

void UserActivation::hold(const QUrl &url, const QString &initiatorOrigin)
{
    m_heldUrl = url;
    m_heldInitiator = initiatorOrigin;
}
