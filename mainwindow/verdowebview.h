#pragma once

#include "downloadmanagerwidget.h"
#include "qcefview.h"

#include <QIcon>

class JsContext;
class MainWindow;
class SiteHosts;

// The one browser view of the main window. After each completed page load it injects the vdClient bridge and
// announces it with the "verdoClientReady" event; it hands the page's bridge calls to its JsContext, keeps a
// load state shown as an icon, and passes downloads to its download list.
class VerdoWebView final : public QCefView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VerdoWebView)
public:
    explicit VerdoWebView(MainWindow *parent);
    ~VerdoWebView() override;

    QIcon favIcon() const;
    void openWindow(const QString &url);
    int loadState() const { return loadProgress; }
    DownloadManagerWidget &downloads() { return downloadManager; }

signals:
    void favIconChanged(const QIcon &icon);
    void updateDownloadProgress();

protected slots:
    void onLoadStart() override;
    void onLoadEnd(int httpStatusCode, long frameKind) override;
    void onInvokeMethodNotify(int browserId, int frameId, const QString &method,
                              const QVariantList &arguments) override;
    void onBeforeDownload(QCefDownloadItemInfo *item) override;

protected:
    bool onBeforeBrowse(const QUrl &url, bool isMainFrame, bool userGesture) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void injectBridge();

    int loadProgress = 0;
    MainWindow *m_pWindow;
    JsContext *jsContext;
    DownloadManagerWidget downloadManager;
    const SiteHosts &m_hosts;
};
