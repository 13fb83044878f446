/*
 * Keeps the list of downloads, the newest on top. An accepted download first gets a path from
 * chooseSavePath and then a row; a refused one gets its row without a question. Both go through
 * addRow(), which ties the row's removeClicked to removeDownload(). downloadCount follows the rows
 * in the layout and decides when the label for an empty list is seen.
 */
#include "downloadmanagerwidget.h"

#include "downloaditem.h"
#include "downloadname.h"
#include "downloadwidget.h"
#include "logging.h"
#include "windowplacement.h"

#include <QFileDialog>

DownloadManagerWidget::DownloadManagerWidget(QWidget *parent)
    : QWidget(parent)
    , chooseSavePath([this](const QString &proposedPath) {
        // A cancelled dialog gives an empty string, on which addDownload() returns before it sets
        // a path or makes a row.
        return QFileDialog::getSaveFileName(this, tr("另存为"), proposedPath);
    })
{
    setupUi(this);
}

void DownloadManagerWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    keepOnScreen(this);
}

void DownloadManagerWidget::addDownload(DownloadItem *download)
{
    // The server's name, cleaned, in the download folder: never a folder the server picked. The dialog's answer
    // is cleaned as well, since the dialog itself can turn a quoted name into a hidden one.
    const QString path = DownloadName::cleanChosenPath(
        chooseSavePath(DownloadName::proposedPath(downloadFolder, download->GetSuggestedFileName())));
    if (path.isEmpty())
        return;
    download->SetPath(path);
    qCDebug(lcDownloads).noquote() << "saving to:" << path;

    auto *row = new DownloadWidget(download);
    // Connected here and not in addRow(), so refused downloads raise no notification through this
    // path.
    connect(row, &DownloadWidget::finished, &notifier, &DownloadNotifier::notifyFinished);
    addRow(row);
}

void DownloadManagerWidget::addRefusedDownload(DownloadItem *download)
{
    qCInfo(lcDownloads).noquote() << "download refused, the page started it without the user's click:"
                                  << DownloadName::cleanFileName(download->GetSuggestedFileName());
    addRow(DownloadWidget::refused(download));
}

void DownloadManagerWidget::addRow(DownloadWidget *row)
{
    connect(row, &DownloadWidget::removeClicked, this, &DownloadManagerWidget::removeDownload);
    m_itemsLayout->insertWidget(0, row, 0, Qt::AlignTop);
    if (downloadCount++ == 0)
        m_zeroItemsLabel->hide();
    // Brings the window up for refused downloads too.
    show();
}

void DownloadManagerWidget::removeDownload(DownloadWidget *row)
{
    m_itemsLayout->removeWidget(row);
    // The row is still emitting removeClicked when this runs, so it must not be deleted until
    // control is back in the event loop.
    row->deleteLater();
    if (--downloadCount == 0)
        m_zeroItemsLabel->show();
}
