#include "downloaditem.h"

#include "browserlog.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QWebEngineDownloadRequest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

// A name in the target's folder that nothing has: the engine writes there, so it neither copies the mode of a
// file it replaces nor writes through a link.
QString freshNameBeside(const QString &target)
{
    const QFileInfo info(target);
    for (;;) {
        const QString name = QStringLiteral(".%1.%2.part")
                                 .arg(info.fileName().left(64))
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
        struct stat existing;
        if (::lstat(QFile::encodeName(info.dir().filePath(name)).constData(), &existing) != 0)
            return name;
    }
}

// Puts the written file in place of the target as a new plain file with mode 0644: the old file, executable or
// linked elsewhere, is replaced, never written into.
bool placeWrittenFile(const QString &written, const QString &target)
{
    const QByteArray from = QFile::encodeName(written);
    const int fd = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    const bool plain = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::fchmod(fd, 0644) == 0;
    ::close(fd);
    return plain && ::rename(from.constData(), QFile::encodeName(target).constData()) == 0;
}

// The items whose downloads were continued, by download id.
QHash<quint32, QPointer<DownloadItem>> &resumingItems()
{
    static QHash<quint32, QPointer<DownloadItem>> items;
    return items;
}

} // namespace

DownloadItem::DownloadItem(QWebEngineDownloadRequest *request, QObject *parent)
    : QObject(parent)
    , m_request(request)
    , m_url(request->url().toString())
    , m_suggestedFileName(request->suggestedFileName())
{
    refresh();
    follow(request);
}

void DownloadItem::follow(QWebEngineDownloadRequest *request)
{
    const auto changed = [this] {
        refresh();
        emit updated();
    };
    connect(request, &QWebEngineDownloadRequest::stateChanged, this, changed);
    connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this, changed);
    connect(request, &QWebEngineDownloadRequest::totalBytesChanged, this, changed);
    connect(request, &QWebEngineDownloadRequest::downloadDirectoryChanged, this, changed);
    connect(request, &QWebEngineDownloadRequest::downloadFileNameChanged, this, changed);
    connect(request, &QWebEngineDownloadRequest::interruptReasonChanged, this, changed);
    connect(request, &QWebEngineDownloadRequest::isFinishedChanged, this, changed);
    connect(request, &QObject::destroyed, this, &DownloadItem::requestGone);
}

bool DownloadItem::takeOverResumed(QWebEngineDownloadRequest *request)
{
    const QPointer<DownloadItem> item = resumingItems().value(request->id());
    if (!item)
        return false;
    if (item->m_request != request && item->m_request) {
        // The earlier request stays with the profile: deleting it would cancel the download it still names.
        QWebEngineDownloadRequest *earlier = item->m_request;
        disconnect(earlier, nullptr, item, nullptr);
        item->m_request = request;
        item->follow(request);
        request->setDownloadDirectory(earlier->downloadDirectory());
        request->setDownloadFileName(earlier->downloadFileName());
        request->accept();
    }
    return true;
}

DownloadItem::~DownloadItem()
{
    if (m_request)
        resumingItems().remove(m_request->id());
    // The request belongs to the process-wide profile; without its item nobody could ever release it.
    // Deleting a running download cancels it.
    if (m_request) {
        disconnect(m_request, nullptr, this, nullptr);
        delete m_request;
    }
}

QString DownloadItem::GetPath() const
{
    return m_path;
}

void DownloadItem::SetPath(const QString &path)
{
    if (!m_request || path.isEmpty())
        return;
    const QFileInfo target(path);
    m_target = target.absoluteFilePath();
    m_request->setDownloadDirectory(target.absolutePath());
    m_request->setDownloadFileName(freshNameBeside(m_target));
    m_path = m_target;
    if (m_request->state() == QWebEngineDownloadRequest::DownloadRequested)
        m_request->accept();
}

QString DownloadItem::GetURL() const
{
    return m_url;
}

QString DownloadItem::GetSuggestedFileName() const
{
    return m_suggestedFileName;
}

bool DownloadItem::IsInProgress() const
{
    return m_state == 0;
}

void DownloadItem::Cancel()
{
    if (m_request)
        m_request->cancel();
}

bool DownloadItem::CanResume() const
{
    return m_state == 3 && !m_placementFailed && m_request && !m_request->isFinished();
}

void DownloadItem::Resume()
{
    if (!CanResume())
        return;
    resumingItems().insert(m_request->id(), this);
    m_request->resume();
}

void DownloadItem::Discard()
{
    if (m_state != 3 || m_placementFailed || !m_request)
        return;
    // Qt WebEngine writes to the chosen name plus ".download" until the download completes; cancelling an
    // interrupted download only ends it in Qt and leaves that file behind.
    const QString partial =
        QDir(m_request->downloadDirectory()).filePath(m_request->downloadFileName()) + QStringLiteral(".download");
    m_request->cancel();
    if (QFile::exists(partial) && !QFile::remove(partial))
        qCWarning(lcBrowserLayer).noquote() << "cannot remove the partial download" << partial;
}

qint64 DownloadItem::GetTotalBytes() const
{
    return m_totalBytes;
}

qint64 DownloadItem::GetReceivedBytes() const
{
    return m_receivedBytes;
}

int DownloadItem::GetState() const
{
    return m_state;
}

int DownloadItem::GetInterruptReason() const
{
    return m_interruptReason;
}

void DownloadItem::refresh()
{
    const QString written = QDir(m_request->downloadDirectory()).filePath(m_request->downloadFileName());
    m_path = m_target.isEmpty() ? written : m_target;
    m_totalBytes = m_request->totalBytes();
    m_receivedBytes = m_request->receivedBytes();
    const int state = stateNumber(m_request->state());
    // Complete only once the file is in its place.
    if (state == 2 && m_state != 2 && !m_target.isEmpty()) {
        if (m_placementFailed || !placeWrittenFile(written, m_target)) {
            if (!m_placementFailed)
                qCWarning(lcBrowserLayer).noquote()
                    << "download cannot replace" << m_target << "; it stays in" << written;
            m_placementFailed = true;
            m_path = written;
            m_state = 3;
            m_interruptReason = QWebEngineDownloadRequest::FileFailed;
            return;
        }
    }
    m_interruptReason = state == 3 ? m_request->interruptReason() : QWebEngineDownloadRequest::NoReason;
    if (state == 3 && m_state != 3)
        qCWarning(lcBrowserLayer).noquote()
            << "download interrupted:" << m_path << "-" << m_request->interruptReasonString();
    m_state = state;
}

// Qt WebEngine deletes a download nobody accepted right after announcing it.
void DownloadItem::requestGone()
{
    if (m_state != 0)
        return;
    m_state = 1;
    emit updated();
}
