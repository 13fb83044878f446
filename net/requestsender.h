#pragma once

#include <QByteArray>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>

#include <functional>
#include <optional>

class QNetworkReply;

// Sends one owner's requests, each with a transfer time-out: a server that never answers fails the request like
// a network error, in the owner's own failure branch. A reply that grows past its size cap is aborted the same
// way, marked so that readReply() tells it apart. The network manager is the owner's own, or one that several
// owners share so that their requests ride the same connections.
class RequestSender
{
public:
    static constexpr int defaultTransferTimeoutMs = 30000;
    static constexpr qint64 defaultSizeCap = 4 * 1024 * 1024;

    // A manager of the owner's own, made as its child; the owner connects to the replies itself.
    explicit RequestSender(QObject *owner);
    // Every finished reply of this sender, and only those, handed to the owner's one slot; through the shared
    // manager when one is given.
    template <typename Owner>
    RequestSender(Owner *owner, void (Owner::*finished)(QNetworkReply *), QNetworkAccessManager *shared = nullptr)
        : m_manager(shared ? shared : new QNetworkAccessManager(owner))
        , m_owner(owner)
        , m_finished([owner, finished](QNetworkReply *reply) { (owner->*finished)(reply); })
    {
    }

    QNetworkAccessManager *manager() const { return m_manager; }

    int transferTimeout() const { return m_transferTimeoutMs; }
    void setTransferTimeout(int milliseconds) { m_transferTimeoutMs = milliseconds; }

    // A request that already carries a transfer time-out of its own keeps it. sizeCap 0: the default cap.
    QNetworkReply *get(QNetworkRequest request, qint64 sizeCap = 0) const;
    QNetworkReply *post(QNetworkRequest request, const QByteArray &body, qint64 sizeCap = 0) const;

private:
    QNetworkRequest withTimeout(QNetworkRequest request) const;
    QNetworkReply *sent(QNetworkReply *reply, qint64 sizeCap) const;

    QNetworkAccessManager *m_manager;
    QObject *m_owner = nullptr;
    std::function<void(QNetworkReply *)> m_finished;
    int m_transferTimeoutMs = defaultTransferTimeoutMs;
};

// A RequestSender that also records what each pending reply is for, until the owner's slot takes it back.
template <typename Kind> class PendingRequests : public RequestSender
{
public:
    using RequestSender::RequestSender;

    // Replies of this kind are aborted once they pass bytes; other kinds keep the default cap.
    void setSizeCap(Kind kind, qint64 bytes) { m_sizeCaps.insert(kind, bytes); }

    QNetworkReply *get(const QNetworkRequest &request, Kind kind)
    {
        return record(RequestSender::get(request, m_sizeCaps.value(kind)), kind);
    }
    QNetworkReply *post(const QNetworkRequest &request, const QByteArray &body, Kind kind)
    {
        return record(RequestSender::post(request, body, m_sizeCaps.value(kind)), kind);
    }
    // What the reply was sent for, forgotten from now on; nothing for a reply this owner did not record.
    std::optional<Kind> take(QNetworkReply *reply)
    {
        if (!m_pending.contains(reply))
            return std::nullopt;
        return m_pending.take(reply);
    }
    qsizetype size() const { return m_pending.size(); }

private:
    QNetworkReply *record(QNetworkReply *reply, Kind kind)
    {
        m_pending.insert(reply, kind);
        return reply;
    }

    QHash<QNetworkReply *, Kind> m_pending;
    QHash<Kind, qint64> m_sizeCaps;
};
