/*
 * Passes a finished document to the preview and prints it on request. The preview sets and clears
 * doc through the reference it receives.
 */
#include "documents/report.h"

#include "documents/documentpreview.h"

#include <QPrinter>
#include <QTextDocument>

Report::Report(QObject *parent)
    : QObject(parent)
{
}

PrintPreview::Page Report::documentPage()
{
    return {QPageLayout::Portrait, QMarginsF(10, 10, 10, 10), QPrinter::ScreenResolution};
}

void Report::handleReportPaint(QPrinter *printer)
{
    if (doc)
        doc->print(printer);
}

void Report::preview(QTextDocument &document, const PrintPreview::Page &page)
{
    // Painting goes through the virtual slot, so a subclass's override takes effect.
    DocumentPreview::show({document, page, this, doc, DocumentPreview::Window::Large, nullptr,
                           [this](QPrinter *printer) { handleReportPaint(printer); }});
}
