/*
 * Fills a preview's settings from the request and runs it.
 */
#include "documents/documentpreview.h"

#include <QTextDocument>

void DocumentPreview::show(const Request &request)
{
    PrintPreview::Preview preview(request.document, request.page, request.parent);
    if (request.window == Window::Large) {
        preview.twoThirdsOfScreen = true;
        preview.zoom = 1.0;
    }
    preview.paintContext = request.owner;
    if (request.paint) {
        preview.paint = request.paint;
    } else {
        // Bound to the owner's pointer itself, so each paint request sees its current value and
        // draws nothing once null.
        QTextDocument *&running = request.running;
        preview.paint = [&running](QPrinter *printer) {
            if (running)
                running->print(printer);
        };
    }
    // Set before the preview, which paints while it runs.
    request.running = &request.document;
    PrintPreview::show(preview);
    request.running = nullptr;
}
