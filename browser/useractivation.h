#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// Browsers let a frame of another site move the top frame only right after the user's click in that frame
// ("frame busting"). This remembers the user's latest press or key over the page and which frame of another
// site it went to; the page says that asynchronously, so a navigation asked for before the page has said is
// held, and let through once the page names its frame.
class UserActivation
{
public:
    // How long after the press or key the frame it went to may move the top frame.
    static constexpr qint64 windowMs = 2000;

    // The user pressed a button or key at nowMs (a monotonic clock); returns the serial the page's answer about
    // this input comes with.
    quint64 inputAt(qint64 nowMs);
    // The page's answer for input serial: the origin of the frame of another site the input went to, empty
    // when it went to the top document. Returns a held navigation that may go now; empty when there is none.
    QUrl frameNamed(quint64 serial, const QString &frameOrigin, qint64 nowMs);

    enum class Verdict { Allow, Refuse, Hold };
    // A top-frame navigation started by a frame of initiatorOrigin (not the top document's) at nowMs.
    Verdict judge(const QString &initiatorOrigin, qint64 nowMs) const;
    // Keeps a navigation judged Hold until the page names the frame of the latest input; one at a time.
    void hold(const QUrl &url, const QString &initiatorOrigin);

    std::optional<qint64> lastInputMs() const { return m_inputMs; }

private:
    bool recent(qint64 nowMs) const { return m_inputMs && nowMs - *m_inputMs <= windowMs; }

    std::optional<qint64> m_inputMs;
    quint64 m_serial = 0;
    // Unknown until the page has answered for the latest input.
    std::optional<QString> m_frameOrigin;
    QUrl m_heldUrl;
    QString m_heldInitiator;
};
