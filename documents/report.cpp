#include "documents/report.h"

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
    PrintPreview::Preview request(document, page);
    request.twoThirdsOfScreen = true;
    request.zoom = 1.0;
    request.paintContext = this;
    request.paint = [this](QPrinter *printer) { handleReportPaint(printer); };

    doc = &document;
    PrintPreview::show(request);
    doc = nullptr;
}
