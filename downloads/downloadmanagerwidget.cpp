#include "downloadmanagerwidget.h"

#include "downloadwidget.h"
#include "logging.h"
#include "qcefdownloaditeminfo.h"

#include <QFileDialog>

DownloadManagerWidget::DownloadManagerWidget(QWidget *parent)
    : QWidget(parent)
    , chooseSavePath([this](const QString &proposedPath) {
        return QFileDialog::getSaveFileName(this, tr("Save as"), proposedPath);
    })
{
    setupUi(this);
}

void DownloadManagerWidget::addDownload(QCefDownloadItemInfo *download)
{
    const QString path = chooseSavePath(download->GetPath());
    if (path.isEmpty())
        return;
    download->SetPath(path);
    qCDebug(lcDownloads).noquote() << "saving to:" << path;

    auto *row = new DownloadWidget(download);
    connect(row, &DownloadWidget::removeClicked, this, &DownloadManagerWidget::removeDownload);
    m_itemsLayout->insertWidget(0, row, 0, Qt::AlignTop);
    if (downloadCount++ == 0)
        m_zeroItemsLabel->hide();
    show();
}

void DownloadManagerWidget::removeDownload(DownloadWidget *row)
{
    m_itemsLayout->removeWidget(row);
    row->deleteLater();
    if (--downloadCount == 0)
        m_zeroItemsLabel->show();
}
