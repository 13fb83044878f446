/*
 * Builds one row of the download list and keeps it in step with its item. The public constructor
 * and refused() share the private constructor, which fills in the names and wires the buttons;
 * only the public one subscribes to the item's updates. Each update makes updateWidget() read the
 * item afresh, and a cancelled or completed state ends the subscription.
 */
#include "downloadwidget.h"

#include "downloaditem.h"
#include "downloadname.h"
#include "downloadnotifier.h"
#include "downloadprogress.h"
#include "logging.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

DownloadWidget::DownloadWidget(DownloadItem *download, QWidget *parent)
    : DownloadWidget(download, parent, QFileInfo(download->GetPath()).fileName())
{
    connect(download, &DownloadItem::updated, this, &DownloadWidget::updateWidget);
    updateWidget();
}

DownloadWidget *DownloadWidget::refused(DownloadItem *download, QWidget *parent)
{
    // Named after the suggestion, since no save path was chosen. The private constructor connects
    // no updates, so the texts set below are not overwritten.
    auto *row = new DownloadWidget(download, parent, DownloadName::cleanFileName(download->GetSuggestedFileName()));
    row->m_progressBar->setValue(0);
    row->m_progressBar->setEnabled(false);
    row->m_progressBar->setFormat(tr("已拒绝：网页未经点击接连开始下载"));
    row->m_cancelButton->setIcon(QIcon(QStringLiteral(":edit-clear.png")));
    row->m_cancelButton->setToolTip(tr("从列表中移除"));
    row->m_cancelButton->setAccessibleName(row->m_cancelButton->toolTip());
    row->m_openFolderAction->setEnabled(false);
    row->m_openButton->hide();
    row->m_retryButton->hide();
    return row;
}

DownloadWidget::DownloadWidget(DownloadItem *download, QWidget *parent, const QString &name)
    : QFrame(parent)
    , download(download)
    , m_openFolderAction(new QAction(tr("打开所在文件夹"), this))
{
    // The clock starts with the row and is never restarted, so the speed shown also counts the
    // time a download stood still.
    timeAdded.start();
    setupUi(this);

    m_dstName->setText(name);
    m_progressBar->setAccessibleName(tr("%1 的下载进度").arg(name));
    // toDisplayString() leaves out a password contained in the address.
    m_srcUrl->setText(QUrl(download->GetURL(), QUrl::TolerantMode).toDisplayString());

    // One button, two jobs, decided at click time: the first click on a running download stops it
    // and leaves the row, a later one discards the item and asks for the row's removal. The signal
    // goes last, so nothing here touches the row after the listener had it. "this->" is needed
    // because the parameter hides the member of the same name.
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        if (this->download->IsInProgress()) {
            this->download->Cancel();
            return;
        }
        this->download->Discard();
        emit removeClicked(this);
    });
    connect(m_retryButton, &QPushButton::clicked, this, [this] { this->download->Resume(); });

    // With this policy Qt builds the context menu from the widget's own actions, so adding the
    // action is enough.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    addAction(m_openFolderAction);
    connect(m_openFolderAction, &QAction::triggered, this, [this] { openContainingFolder(this->download->GetPath()); });
    connect(m_openButton, &QPushButton::clicked, this, [this] {
        const QString file = this->download->GetPath();
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
            qCWarning(lcDownloads).noquote() << "cannot open file:" << file;
    });
}

void DownloadWidget::updateWidget()
{
    // Static, so the icons are created once, on the first update, and shared by all rows.
    static const QIcon stopIcon(QStringLiteral(":process-stop.png"));
    static const QIcon removeIcon(QStringLiteral(":edit-clear.png"));

    const int state = download->GetState();
    const DownloadProgress progress = describeProgress(state, download->GetReceivedBytes(), download->GetTotalBytes(),
                                                       timeAdded.elapsed(), download->GetInterruptReason());
    m_progressBar->setValue(progress.value);
    m_progressBar->setEnabled(progress.enabled);
    m_progressBar->setFormat(progress.format);

    const bool inProgress = state == 0;
    m_cancelButton->setIcon(inProgress ? stopIcon : removeIcon);
    m_cancelButton->setToolTip(inProgress ? tr("停止下载") : tr("从列表中移除"));
    m_cancelButton->setAccessibleName(m_cancelButton->toolTip());
    m_openFolderAction->setEnabled(state == 2);
    m_openButton->setVisible(state == 2);
    // Asks the item rather than testing the state, since not every interrupted download can be
    // continued.
    m_retryButton->setVisible(download->CanResume());

    // A finished download keeps the figures it ended with, its speed included. An interrupted one is followed
    // still: the engine may continue it by itself, and the user can.
    if (state != 1 && state != 2)
        return;
    // Disconnected before the signal goes out, so an update set off by a listener cannot announce
    // the file twice.
    disconnect(download, &DownloadItem::updated, this, &DownloadWidget::updateWidget);
    if (state == 2)
        emit finished(download->GetPath());
}
