#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWebEngineDownloadRequest;

// One download a page started, as BrowserView::onBeforeDownload announces it. Keeps the last known values, so
// it stays readable after Qt WebEngine has dropped a download that was never accepted; lives as long as the
// view that announced it.
class DownloadItem : public QObject
{
    Q_OBJECT

public:
    explicit DownloadItem(QWebEngineDownloadRequest *request, QObject *parent = nullptr);
    ~DownloadItem() override;

    // Qt WebEngine announces a continued download again, as a new request under the same id: the item that
    // continued it takes the request over, into the same file. True for such a request, which is not a new
    // download.
    static bool takeOverResumed(QWebEngineDownloadRequest *request);

    // Full target path: the one Qt proposes until SetPath chooses another.
    QString GetPath() const;
    // Chooses where to save the file; called during onBeforeDownload it also accepts the download, which
    // Qt WebEngine otherwise cancels once the handler has returned. The file is written under a fresh name
    // beside the path and, once complete, replaces whatever was there as a new file of mode 0644.
    void SetPath(const QString &path);
    QString GetURL() const;
    // The file name the server suggests, as it sent it (it may hold folder parts).
    QString GetSuggestedFileName() const;
    bool IsInProgress() const;
    void Cancel();
    // Whether the engine can continue an interrupted download (Resume); it cannot once it has given up.
    bool CanResume() const;
    void Resume();
    // Gives up an interrupted download and removes its partial file. A complete file that could not take its
    // place is kept.
    void Discard();
    // Negative while the size is unknown; Qt WebEngine knows it only once the download has been accepted.
    qint64 GetTotalBytes() const;
    qint64 GetReceivedBytes() const;
    // 0 in progress (also while waiting to be accepted), 1 cancelled, 2 completed, 3 interrupted.
    int GetState() const;
    // Why it was interrupted: a QWebEngineDownloadRequest::DownloadInterruptReason value, FileFailed for a
    // complete file that could not take its place; 0 otherwise.
    int GetInterruptReason() const;

signals:
    // Every change of progress, state or path.
    void updated();

private:
    void follow(QWebEngineDownloadRequest *request);
    void refresh();
    void requestGone();

    QPointer<QWebEngineDownloadRequest> m_request;
    QString m_url;
    QString m_suggestedFileName;
    QString m_path;
    // The path SetPath chose; empty until then.
    QString m_target;
    bool m_placementFailed = false;
    int m_interruptReason = 0;
    qint64 m_totalBytes = -1;
    qint64 m_receivedBytes = 0;
    int m_state = 0;
};
