/*
 * Opens the print preview, or hands the request to a replacement set through setRunner. The
 * replacement is one shared function; while it is empty, show runs the real dialog. Either way the
 * document is first laid out for the requested page.
 */
#include "platform/printpreview.h"

#include "platform/previewdialog.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTextDocument>

namespace {
PrintPreview::Runner &runner()
{
    static PrintPreview::Runner instance;
    return instance;
}

void fitToScreen(QWidget &dialog)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect geometry = screen->geometry();
    // A screen of 1920 by 1080 gives 1280 by 720.
    dialog.resize(2 * geometry.width() / 3, 2 * geometry.height() / 3);
}

// Sets the printer up for the page and lays the document out on its page rectangle.
void setUp(QPrinter &printer, const PrintPreview::Preview &preview)
{
    printer.setPageOrientation(preview.page.orientation);
    printer.setPageMargins(preview.page.margins, QPageLayout::Millimeter);
    // Read after orientation and margins are set, since both change it.
    const QRect pageRect = printer.pageRect(QPrinter::DevicePixel).toRect();
    preview.document.setPageSize(QSizeF(pageRect.width(), pageRect.height()));
}

} // namespace

void PrintPreview::show(const Preview &preview)
{
    if (!runner()) {
        runDialog(preview);
        return;
    }
    QPrinter printer(preview.page.resolution);
    setUp(printer, preview);
    runner()(preview);
}

void PrintPreview::runDialog(const Preview &preview)
{
    // Declared before the dialog, which keeps a reference to it, and so destroyed after it.
    QPrinter printer(preview.page.resolution);
    setUp(printer, preview);
    PreviewDialog dialog(preview, printer, preview.parent);
    if (preview.twoThirdsOfScreen)
        fitToScreen(dialog);
    dialog.exec();
}

void PrintPreview::setRunner(Runner newRunner)
{
    runner() = std::move(newRunner);
}

void PrintPreview::setRunner(DocumentRunner newRunner)
{
    // An empty function wrapped below would make a runner that looks set and throws when called.
    if (!newRunner) {
        runner() = nullptr;
        return;
    }
    runner() = [documentRunner = std::move(newRunner)](const Preview &preview) {
        documentRunner(preview.document, preview.parent);
    };
}

// Without this overload a plain nullptr would be ambiguous between the other two.
void PrintPreview::setRunner(std::nullptr_t)
{
    runner() = nullptr;
}
