#include "platform/printpreview.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

namespace {
PrintPreview::Runner &runner()
{
    static PrintPreview::Runner instance;
    return instance;
}
}

void PrintPreview::show(QTextDocument &document, QWidget *parent, const QPageLayout &layout)
{
    if (runner()) {
        runner()(document, parent);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (layout.isValid())
        printer.setPageLayout(layout);
    QPrintPreviewDialog preview(&printer, parent);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &document,
                     [&document](QPrinter *target) { document.print(target); });
    preview.exec();
}

void PrintPreview::setRunner(Runner newRunner)
{
    runner() = std::move(newRunner);
}
