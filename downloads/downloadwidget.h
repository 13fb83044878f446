#pragma once

#include "ui_downloadwidget.h"

#include <QElapsedTimer>
#include <QFrame>

class QAction;
class DownloadItem;

// Displays one ongoing or finished download: file name, source address, progress, a stop/remove button,
// once completed a button that opens the file, and once interrupted a button that continues it.
// The item belongs to the browser view and must outlive the row.
class DownloadWidget final : public QFrame, public Ui::DownloadWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DownloadWidget)
public:
    explicit DownloadWidget(DownloadItem *download, QWidget *parent = nullptr);
    // A row for a download that was refused before it began: it names the file and says why, and is never
    // updated.
    static DownloadWidget *refused(DownloadItem *download, QWidget *parent = nullptr);

signals:
    void removeClicked(DownloadWidget *self);
    // The download completed; sent once.
    void finished(const QString &filePath);

public slots:
    void updateWidget();

private:
    DownloadWidget(DownloadItem *download, QWidget *parent, const QString &name);

    DownloadItem *download;
    QElapsedTimer timeAdded;
    QAction *m_openFolderAction;
};
