/*
 * Hands a document to the installed runner or, when none is set, opens a modal preview that prints
 * it.
 */
#include "data/printpreview.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

namespace {
PrintPreview::Runner &runner()
{
    // Empty until setRunner fills it; setting an empty runner brings the dialog back.
    static PrintPreview::Runner instance;
    return instance;
}
}

void PrintPreview::show(QTextDocument &document, QWidget *parent)
{
    if (runner()) {
        runner()(document, parent);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, parent);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &document,
                     [&document](QPrinter *target) { document.print(target); });
    preview.exec();
}

void PrintPreview::setRunner(Runner newRunner)
{
    runner() = std::move(newRunner);
}
