#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QPageLayout>
#include <QPdfDocument>

class QPrinter;

// The page as the engine lays it out on paper: its PDF. The print preview shows it at a screen's resolution, a
// printer gets pictures of its pages at the printer's (up to a limit), and printing into a PDF file writes the
// engine's PDF as it is, so that the page's text stays text there.
class PrintedPage
{
public:
    PrintedPage() = default;
    Q_DISABLE_COPY_MOVE(PrintedPage)

    // The sheet, orientation and margins the engine is to lay the page out on for printer.
    static QPageLayout layoutFor(const QPrinter &printer);

    // Takes the engine's PDF, laid out on layout; false where it is no PDF with pages.
    bool setPdf(const QByteArray &pdf, const QPageLayout &layout);
    bool isLaidOutOn(const QPageLayout &layout) const;
    int pageCount() const { return m_document.pageCount(); }

    // Paints or writes the page into printer, the preview's or a real one; false where it could not.
    bool printInto(QPrinter *printer);

    // Pictures for the preview: fine enough for its zoom, quick to make.
    static constexpr int previewDotsPerInch = 150;
    // Pictures for a printer: above this a page's picture only grows, not its print.
    static constexpr int printerDotsPerInch = 300;

private:
    bool writePdf(const QString &filePath) const;
    bool paintPages(QPrinter *printer, int dotsPerInch);

    QByteArray m_pdf;
    QPageLayout m_layout;
    // The document reads its pages from its source as they are drawn: the source lives as long as it.
    QBuffer m_source;
    QPdfDocument m_document;
};
