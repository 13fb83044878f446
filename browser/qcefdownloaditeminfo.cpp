/*
 * Mirrors one engine download in plain fields, so that the getters answer without touching the
 * request and still work after it is gone. Signals from the request run refresh(), which copies
 * path, sizes and state, and then updated() tells listeners. SetPath chooses the file and accepts
 * a download still waiting; destroying the item deletes the request.
 */
#include "qcefdownloaditeminfo.h"

#include <QDir>
#include <QFileInfo>
#include <QWebEngineDownloadRequest>

namespace {

// Interrupted, and a value not listed, gives 3; a download still waiting to be accepted already
// counts as 0, in progress.
int stateNumber(QWebEngineDownloadRequest::DownloadState state)
{
    switch (state) {
    case QWebEngineDownloadRequest::DownloadRequested:
    case QWebEngineDownloadRequest::DownloadInProgress:
        return 0;
    case QWebEngineDownloadRequest::DownloadCancelled:
        return 1;
    case QWebEngineDownloadRequest::DownloadCompleted:
        return 2;
    case QWebEngineDownloadRequest::DownloadInterrupted:
        break;
    }
    return 3;
}

} // namespace

QCefDownloadItemInfo::QCefDownloadItemInfo(QWebEngineDownloadRequest *request, QObject *parent)
    : QObject(parent)
    , m_request(request)
    , m_url(request->url().toString())
    , m_suggestedFileName(request->suggestedFileName())
{
    refresh();
    const auto changed = [this] {
        refresh();
        emit updated();
    };
    connect(request, &QWebEngineDownloadRequest::stateChanged, this, changed);
    connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this, changed);
    connect(request, &QWebEngineDownloadRequest::totalBytesChanged, this, changed);
    connect(request, &QWebEngineDownloadRequest::downloadDirectoryChanged, this, changed);
    connect(request, &QWebEngineDownloadRequest::downloadFileNameChanged, this, changed);
    connect(request, &QObject::destroyed, this, &QCefDownloadItemInfo::requestGone);
}

QCefDownloadItemInfo::~QCefDownloadItemInfo()
{
    // The request belongs to the process-wide profile; without its item nobody could ever release it.
    // Deleting a running download cancels it.
    if (m_request) {
        // Disconnected first: the delete emits destroyed, which would otherwise call requestGone
        // and could emit updated() from an object being torn down.
        disconnect(m_request, nullptr, this, nullptr);
        delete m_request;
    }
}

QString QCefDownloadItemInfo::GetPath() const
{
    return m_path;
}

void QCefDownloadItemInfo::SetPath(const QString &path)
{
    if (!m_request || path.isEmpty())
        return;
    const QFileInfo target(path);
    // A path such as /tmp/a.pdf is split into /tmp and a.pdf; m_path follows through refresh()
    // when the request signals the change. Both parts are set before accept(), after which the
    // engine no longer takes them.
    m_request->setDownloadDirectory(target.absolutePath());
    m_request->setDownloadFileName(target.fileName());
    if (m_request->state() == QWebEngineDownloadRequest::DownloadRequested)
        m_request->accept();
}

QString QCefDownloadItemInfo::GetURL() const
{
    return m_url;
}

QString QCefDownloadItemInfo::GetSuggestedFileName() const
{
    return m_suggestedFileName;
}

bool QCefDownloadItemInfo::IsInProgress() const
{
    return m_state == 0;
}

void QCefDownloadItemInfo::Cancel()
{
    if (m_request)
        m_request->cancel();
}

qint64 QCefDownloadItemInfo::GetTotalBytes() const
{
    return m_totalBytes;
}

qint64 QCefDownloadItemInfo::GetReceivedBytes() const
{
    return m_receivedBytes;
}

int QCefDownloadItemInfo::GetState() const
{
    return m_state;
}

void QCefDownloadItemInfo::refresh()
{
    m_path = QDir(m_request->downloadDirectory()).filePath(m_request->downloadFileName());
    m_totalBytes = m_request->totalBytes();
    m_receivedBytes = m_request->receivedBytes();
    m_state = stateNumber(m_request->state());
}

// Qt WebEngine deletes a download nobody accepted right after announcing it.
void QCefDownloadItemInfo::requestGone()
{
    // A download that was completed, cancelled or interrupted keeps that state; only one still at
    // 0 becomes cancelled. The request can no longer be read, so refresh() is not called.
    if (m_state != 0)
        return;
    m_state = 1;
    emit updated();
}
