#pragma once

#include <QObject>

class DownloadNotifier;
class FindBar;
class GlobalData;
class PrintedPage;
class QPageLayout;
class BrowserView;
class QPrinter;
class QWidget;

// The browser's everyday tools on the page and their keys: zoom (kept across runs), find, reload, print with a
// preview, and saving the page as a PDF whose text stays text.
class PageTools final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageTools)
public:
    // The keys belong to window, so that they work while the page, or a frame in it, has the focus. A saved
    // PDF is announced as a finished download is.
    PageTools(QWidget *window, BrowserView *view, GlobalData *globalData, DownloadNotifier *notifier);

    void print();
    void saveAsPdf();

    // How long the engine may take to lay the page out for printing before the window stops waiting.
    static constexpr int printTimeoutMs = 60000;

private:
    void stepZoom(int direction);
    void setZoom(double factor);
    bool printInto(PrintedPage *printed, QPrinter *printer);
    bool layOut(PrintedPage *printed, const QPageLayout &layout);
    void pdfSaved(const QString &filePath, bool success);
    void showAbove(QWidget *dialog) const;

    QWidget *m_window;
    BrowserView *m_view;
    GlobalData *m_data;
    DownloadNotifier *m_notifier;
    FindBar *m_findBar;
    bool m_printing = false;
};
