#pragma once

#include "downloadnotifier.h"
#include "ui_downloadmanagerwidget.h"

#include <QWidget>

#include <functional>

class DownloadWidget;
class DownloadItem;

// The download list window: asks where to save each download the browser announces and lists it, newest
// first. A top-level window that the next accepted download shows again after the user closed it.
class DownloadManagerWidget final : public QWidget, public Ui::DownloadManagerWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DownloadManagerWidget)
public:
    explicit DownloadManagerWidget(QWidget *parent = nullptr);

    // Where to save a download, starting at the proposed path; empty when the user declines. By default the
    // "Save as" file dialog; tests answer here instead.
    std::function<QString(const QString &proposedPath)> chooseSavePath;
    // The "downfoler" setting: where "Save as" starts; empty for the desktop's download folder.
    QString downloadFolder;
    // Tells the desktop about each completed download.
    DownloadNotifier notifier;

protected:
    void showEvent(QShowEvent *event) override;

public slots:
    void addDownload(DownloadItem *download);
    // Lists a download that a page started too soon after another without the user's click; no dialog asks
    // about it, and without a path the browser drops it.
    void addRefusedDownload(DownloadItem *download);
    void removeDownload(DownloadWidget *row);

private:
    void addRow(DownloadWidget *row);

    int downloadCount = 0;
};
