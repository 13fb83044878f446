// MainWindow: the browser's everyday tools on the page — zoom, find, reload, print — and their keys.
#include "mainwindow.h"

#include "findbar.h"
#include "globaldata.h"
#include "verdowebview.h"
#include "zoomsteps.h"

#include <QKeySequence>
#include <QPrintDialog>
#include <QPrinter>
#include <QShortcut>

void MainWindow::setUpBrowserTools()
{
    m_pWebView->setZoomFactor(m_pGlobalData->m_zoomFactor);
    connect(m_pWebView, &QCefView::zoomRequested, this, &MainWindow::stepZoom);

    m_pFindBar = new FindBar(m_pWebView);
    connect(m_pFindBar, &FindBar::findRequested, m_pWebView, &QCefView::findText);
    connect(m_pWebView, &QCefView::findFinished, m_pFindBar, &FindBar::showResult);
    connect(m_pFindBar, &FindBar::closed, m_pWebView, qOverload<>(&QWidget::setFocus));

    // Window-wide, so that they work while the page, or a frame in it, has the focus.
    const auto bind = [this](const QList<QKeySequence> &keys, auto slot) {
        for (const QKeySequence &key : keys)
            connect(new QShortcut(key, this), &QShortcut::activated, this, slot);
    };
    // Each key once: a key bound twice would activate neither.
    bind({QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus)}, [this] { stepZoom(1); });
    bind({QKeySequence(Qt::CTRL | Qt::Key_Minus)}, [this] { stepZoom(-1); });
    bind({QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { setZoom(ZoomSteps::normal); });
    bind({QKeySequence::Find}, [this] { m_pFindBar->open(); });
    bind({QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)}, [this] { m_pWebView->reload(); });
    bind({QKeySequence::Print}, &MainWindow::printPage);
}

void MainWindow::stepZoom(int direction)
{
    setZoom(ZoomSteps::step(m_pGlobalData->m_zoomFactor, direction));
}

void MainWindow::setZoom(double factor)
{
    m_pWebView->setZoomFactor(factor);
    if (qFuzzyCompare(factor, m_pGlobalData->m_zoomFactor))
        return;
    m_pGlobalData->m_zoomFactor = factor;
    m_pGlobalData->saveSettings();
}

void MainWindow::printPage()
{
    // One print at a time: the printer must outlive the engine's work on it.
    if (m_pPrinter)
        return;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer.get(), this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_pPrinter = std::move(printer);
    connect(
        m_pWebView, &QCefView::printFinished, this, [this](bool) { m_pPrinter.reset(); }, Qt::SingleShotConnection);
    m_pWebView->print(m_pPrinter.get());
}
