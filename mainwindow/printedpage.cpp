/*
 * Keeps one PDF of the page together with the sheet it was laid out for, and puts it out as a
 * preview, a PDF file or a print. setPdf must have succeeded before printInto; isLaidOutOn tells
 * whether the kept PDF fits a sheet, so that callers can skip a new layout. Previews and printers
 * get the pages as images, while a PDF file gets the kept bytes unchanged.
 */
#include "printedpage.h"

#include "logging.h"

#include <QEventLoop>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>

#include <algorithm>

QPageLayout PrintedPage::layoutFor(const QPrinter &printer)
{
    // The printer's page is the whole sheet while pages are painted (see paintPages); the engine keeps the
    // margins the user chose.
    QPageLayout layout = printer.pageLayout();
    // paintPages switches the printer to full-page mode. Without this reset the next layout would
    // differ in mode from the stored one, and isLaidOutOn would ask for the same sheet again.
    layout.setMode(QPageLayout::StandardMode);
    return layout;
}

bool PrintedPage::setPdf(const QByteArray &pdf, const QPageLayout &layout)
{
    // The document reads from the buffer and the buffer from m_pdf itself, not from a copy. Both
    // are closed before the bytes are replaced, and m_pdf must stay untouched while they are open.
    m_document.close();
    m_source.close();
    m_pdf = pdf;
    m_layout = layout;
    m_source.setBuffer(&m_pdf);
    m_source.open(QIODevice::ReadOnly);
    m_document.load(&m_source);
    // The whole PDF is at hand, so the document is read at once.
    if (m_document.status() == QPdfDocument::Status::Loading) {
        QEventLoop loop;
        QObject::connect(&m_document, &QPdfDocument::statusChanged, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const bool read = m_document.status() == QPdfDocument::Status::Ready && m_document.pageCount() > 0;
    if (!read) {
        qCWarning(lcMainWindow) << "the engine's PDF of the page could not be read";
        // An invalid layout makes isLaidOutOn false for every sheet, so the next attempt lays out
        // again instead of reusing a broken PDF.
        m_layout = QPageLayout();
    }
    return read;
}

bool PrintedPage::isLaidOutOn(const QPageLayout &layout) const
{
    // The mode is compared apart, since equivalence covers the page size, orientation and margins.
    return m_layout.isValid() && m_layout.isEquivalentTo(layout) && m_layout.mode() == layout.mode();
}

bool PrintedPage::printInto(QPrinter *printer)
{
    // Only the preview's paint engine records into a picture; it gets its own resolution.
    if (printer->paintEngine()->type() == QPaintEngine::Picture)
        return paintPages(printer, previewDotsPerInch);
    // Writing the engine's bytes keeps the text as text, where painting would turn it into images.
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty())
        return writePdf(printer->outputFileName());
    // The printer's resolution is capped, which bounds the size of each page's image.
    return paintPages(printer, std::min(printer->resolution(), printerDotsPerInch));
}

bool PrintedPage::writePdf(const QString &filePath) const
{
    QSaveFile file(filePath);
    // commit() runs only after a full write. Until then the target is untouched, so a failure
    // leaves an earlier file of that name as it was.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(m_pdf) == m_pdf.size() && file.commit();
    if (written)
        qCInfo(lcMainWindow).noquote() << "page printed to PDF:" << filePath;
    else
        qCWarning(lcMainWindow).noquote() << "page not printed to PDF:" << filePath << file.errorString();
    return written;
}

bool PrintedPage::paintPages(QPrinter *printer, int dotsPerInch)
{
    // The engine's pages carry their margins: each fills the printer's whole sheet.
    printer->setFullPage(true);
    QPainter painter;
    if (!painter.begin(printer)) {
        qCWarning(lcMainWindow) << "the printer could not be painted on";
        return false;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // paperRect counts the margins in; only its size is used, as full-page painting starts at the
    // sheet's corner.
    const QRectF sheet(QPointF(0, 0), printer->paperRect(QPrinter::DevicePixel).size());
    for (int page = 0; page < m_document.pageCount(); ++page) {
        if (page > 0 && !printer->newPage())
            return false;
        // PDF points are 1/72 inch: a page of 595 x 842 points at 300 dots per inch becomes 2479 x
        // 3508 dots.
        const QSize dots = (m_document.pagePointSize(page) * dotsPerInch / 72.0).toSize();
        painter.drawImage(sheet, m_document.render(page, dots));
    }
    return painter.end();
}
