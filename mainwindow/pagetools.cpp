/*
 * Connects the keyboard, the find bar and the view's signals to zoom, find, reload, print and PDF
 * saving. Printing runs through a preview that calls back for each painting: printInto has the
 * engine lay the page out when the sheet differs, then lets PrintedPage paint it. Saving only
 * starts the work, and pdfSaved reports the end. Dialogs and the wait for the engine run nested
 * event loops, so other events, shortcuts among them, can arrive in the middle of these methods.
 */
#include "pagetools.h"

#include "browserview.h"
#include "downloadname.h"
#include "downloadnotifier.h"
#include "findbar.h"
#include "globaldata.h"
#include "logging.h"
#include "printedpage.h"
#include "zoomsteps.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QKeySequence>
#include <QMessageBox>
#include <QPaintEngine>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QShortcut>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <optional>

PageTools::PageTools(QWidget *window, BrowserView *view, GlobalData *globalData, DownloadNotifier *notifier)
    : QObject(window)
    , m_window(window)
    , m_view(view)
    , m_data(globalData)
    , m_notifier(notifier)
    , m_findBar(new FindBar(view))
{
    view->addStrip(m_findBar);
    // The factor kept from the last run is applied before zoomRequested is connected.
    view->setZoomFactor(globalData->m_zoomFactor);
    connect(view, &BrowserView::zoomRequested, this, &PageTools::stepZoom);

    connect(m_findBar, &FindBar::findRequested, view, &BrowserView::findText);
    connect(view, &BrowserView::findFinished, m_findBar, &FindBar::showResult);
    connect(m_findBar, &FindBar::closed, view, qOverload<>(&QWidget::setFocus));

    // The shortcuts are children of window and live as long as it does; slot may be a lambda or a
    // member function.
    const auto bind = [this, window](const QList<QKeySequence> &keys, auto slot) {
        for (const QKeySequence &key : keys)
            connect(new QShortcut(key, window), &QShortcut::activated, this, slot);
    };
    // Each key once: a key bound twice would activate neither.
    bind({QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus)}, [this] { stepZoom(1); });
    bind({QKeySequence(Qt::CTRL | Qt::Key_Minus)}, [this] { stepZoom(-1); });
    bind({QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { setZoom(ZoomSteps::normal); });
    bind({QKeySequence::Find}, [this] { m_findBar->open(); });
    bind({QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)}, [this] { m_view->reload(); });
    bind({QKeySequence::Print}, &PageTools::print);
    bind({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}, &PageTools::saveAsPdf);
    connect(view, &BrowserView::pdfSaved, this, &PageTools::pdfSaved);
}

void PageTools::stepZoom(int direction)
{
    // Steps start from the stored factor, which setZoom keeps equal to the view's.
    setZoom(ZoomSteps::step(m_data->m_zoomFactor, direction));
}

void PageTools::setZoom(double factor)
{
    // Set on the view even when the number is unchanged; only the write to the settings is spared
    // below.
    m_view->setZoomFactor(factor);
    if (qFuzzyCompare(factor, m_data->m_zoomFactor))
        return;
    m_data->m_zoomFactor = factor;
    m_data->saveSettings();
}

void PageTools::showAbove(QWidget *dialog) const
{
    // Qt's dialogs have no parent widget, so that the window's style sheet stays out of them; they stay above
    // the window all the same.
    dialog->setWindowModality(Qt::ApplicationModal);
    // Asking for the id creates the native window. Before that windowHandle() is null for a dialog
    // not yet shown, and no transient parent could be set.
    dialog->winId();
    if (QWindow *handle = dialog->windowHandle())
        handle->setTransientParent(m_window->windowHandle());
}

bool PageTools::layOut(PrintedPage *printed, const QPageLayout &layout)
{
    // The preview paints while it waits, so the engine's PDF is waited for here. The answer may come after the
    // wait gave up: it holds nothing of the wait's.
    QEventLoop loop;
    // The optional tells "no answer yet" from an answer with empty data. Shared ownership keeps it
    // alive for a callback that comes after this method has returned.
    auto answer = std::make_shared<std::optional<QByteArray>>();
    m_view->printToPdf(layout, [answer, waiting = QPointer<QEventLoop>(&loop)](const QByteArray &pdf) {
        *answer = pdf;
        // Null once the wait is over and the loop is destroyed, so a late answer quits nothing.
        if (waiting)
            waiting->quit();
    });
    // The loop is the timer's context, so an early answer destroys the loop and cancels the
    // timeout with it.
    QTimer::singleShot(printTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    if (!answer->has_value()) {
        qCWarning(lcMainWindow) << "the engine did not lay the page out for printing in time";
        return false;
    }
    // An answer that came may still be empty or unreadable; setPdf then returns false.
    return printed->setPdf(**answer, layout);
}

bool PageTools::printInto(PrintedPage *printed, QPrinter *printer)
{
    // Laid out again only when the sheet changed: the preview's print goes out as it was shown.
    const QPageLayout layout = PrintedPage::layoutFor(*printer);
    // The order matters: a matching layout skips layOut, a failed layOut skips the painting.
    // Changing from portrait to landscape, for example, lays out anew, while a repaint on the same
    // sheet reuses the PDF.
    return (printed->isLaidOutOn(layout) || layOut(printed, layout)) && printed->printInto(printer);
}

void PageTools::print()
{
    // The preview's nested loop can deliver a second request while the first is open; it is
    // dropped.
    if (m_printing)
        return;
    m_printing = true;
    PrintedPage printed;
    QPrinter printer(QPrinter::HighResolution);
    bool failed = false;
    {
        // The inner block destroys the preview before any message box opens. printed, printer and
        // failed are declared outside it because the preview and its handler refer to them.
        QPrintPreviewDialog preview(&printer);
        preview.setWindowTitle(QStringLiteral("打印预览"));
        showAbove(&preview);
        connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&](QPrinter *target) {
            // The preview shows nothing where the page could not be laid out; a print that fails is told.
            if (!printInto(&printed, target) && target->paintEngine()->type() != QPaintEngine::Picture)
                failed = true;
        });
        // Returns when the preview closes; by then paintRequested may have run many times, for the
        // preview and for the real print alike.
        preview.exec();
    }
    if (failed) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("打印"), QStringLiteral("无法打印此页面"),
                        QMessageBox::Ok);
        showAbove(&box);
        box.exec();
    }
    m_window->activateWindow();
    // Cleared last, so that the warning box also counts as part of the running print.
    m_printing = false;
}

void PageTools::saveAsPdf()
{
    // A page without a title still needs a file name.
    const QString name = DownloadName::cleanFileName(m_view->title().isEmpty() ? QStringLiteral("页面") : m_view->title());
    QFileDialog dialog(nullptr, QStringLiteral("另存为PDF"),
                       DownloadName::folder(m_data->m_downloadFolder) + u'/' + name + QStringLiteral(".pdf"),
                       QStringLiteral("PDF (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets one: "report" becomes "report.pdf".
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    showAbove(&dialog);
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    m_window->activateWindow();
    if (!chosen)
        return;
    // Returns before the file is written; the outcome arrives in pdfSaved.
    m_view->printToPdf(dialog.selectedFiles().constFirst());
}

void PageTools::pdfSaved(const QString &filePath, bool success)
{
    if (success) {
        qCInfo(lcMainWindow).noquote() << "page saved as PDF:" << filePath;
        m_notifier->notifySaved(filePath, QStringLiteral("已另存为PDF"));
        return;
    }
    qCWarning(lcMainWindow).noquote() << "page not saved as PDF:" << filePath;
    QMessageBox failed(QMessageBox::Warning, QStringLiteral("另存为PDF"),
                       QStringLiteral("无法保存PDF文件：%1").arg(filePath), QMessageBox::Ok);
    showAbove(&failed);
    failed.exec();
    m_window->activateWindow();
}
