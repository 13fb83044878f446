#include "pagetools.h"

#include "findbar.h"
#include "globaldata.h"
#include "qcefview.h"
#include "zoomsteps.h"

#include <QKeySequence>
#include <QPrintDialog>
#include <QPrinter>
#include <QShortcut>

PageTools::PageTools(QWidget *window, QCefView *view, GlobalData *globalData)
    : QObject(window)
    , m_window(window)
    , m_view(view)
    , m_data(globalData)
    , m_findBar(new FindBar(view))
{
    view->addStrip(m_findBar);
    view->setZoomFactor(globalData->m_zoomFactor);
    connect(view, &QCefView::zoomRequested, this, &PageTools::stepZoom);

    connect(m_findBar, &FindBar::findRequested, view, &QCefView::findText);
    connect(view, &QCefView::findFinished, m_findBar, &FindBar::showResult);
    connect(m_findBar, &FindBar::closed, view, qOverload<>(&QWidget::setFocus));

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
}

PageTools::~PageTools()
{
    // The engine's print thread may still be writing to the printer, and nothing can stop it: a print in
    // flight keeps its printer to the end of the process.
    (void)m_printer.release();
}

void PageTools::stepZoom(int direction)
{
    setZoom(ZoomSteps::step(m_data->m_zoomFactor, direction));
}

void PageTools::setZoom(double factor)
{
    m_view->setZoomFactor(factor);
    if (qFuzzyCompare(factor, m_data->m_zoomFactor))
        return;
    m_data->m_zoomFactor = factor;
    m_data->saveSettings();
}

void PageTools::print()
{
    // One print at a time: the printer must outlive the engine's work on it.
    if (m_printer)
        return;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer.get(), m_window);
    dialog.setWindowTitle(QStringLiteral("打印"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_printer = std::move(printer);
    connect(
        m_view, &QCefView::printFinished, this, [this](bool) { m_printer.reset(); }, Qt::SingleShotConnection);
    m_view->print(m_printer.get());
}
