// The preview of a year's accommodation settlement sheet as a user sees it:
// from the filter's OK (the accepted inputs) to the first page painted in the
// program's preview, and the memory the process holds with that preview open
// once all its pages are found.

#include "measure.h"
#include "sample.h"

#include "platform/previewdialog.h"
#include "reports/paymentsreportprovider.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPrinter>
#include <QTextDocument>

#include <functional>

namespace {

using Bench::Sample;

PaymentsReportProvider::Inputs yearOfAllPersons()
{
    return {Sample::get().today.addYears(-1), Sample::get().today, -1, false, 3};
}

// Builds the sheet and opens the real preview on it, not modally, as the seam
// would; `shown` runs once its first page is painted, with the preview open.
void previewSheet(const std::function<void(PreviewDialog &)> &shown)
{
    const std::unique_ptr<QTextDocument> document = PaymentsReportProvider::build(yearOfAllPersons());
    PrintPreview::Preview preview(*document, PrintPreview::Page(QPageLayout::Landscape, QMarginsF(10, 10, 10, 10)));
    preview.twoThirdsOfScreen = true;
    preview.zoom = 1.0;
    PrintPreview::setRunner([&shown](const PrintPreview::Preview &request) {
        QPrinter printer(request.page.resolution);
        printer.setPageOrientation(request.page.orientation);
        printer.setPageMargins(request.page.margins, QPageLayout::Millimeter);
        PreviewDialog dialog(request, printer);
        bool painted = false;
        QObject::connect(&dialog.pages(), &DocumentPages::pagePainted, &dialog,
                         [&painted](int page) { painted = painted || page == 0; });
        dialog.resize(1280, 720);
        dialog.show();
        QElapsedTimer waited;
        waited.start();
        while (!painted && waited.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        shown(dialog);
        dialog.close();
    });
    PrintPreview::show(preview);
    PrintPreview::setRunner(nullptr);
}

const Bench::Registrar firstPage({QStringLiteral("a year's accommodation sheet: OK to the first page in the preview"),
    Bench::loadSample, [](int) { previewSheet([](PreviewDialog &) {}); }, {}, true, {5000, 0, 0}});

const Bench::ReadingRegistrar previewMemory({QStringLiteral("a year's accommodation sheet: memory with the preview open"),
    Bench::loadSample,
    [] {
        double resident = 0;
        previewSheet([&resident](PreviewDialog &dialog) {
            while (dialog.pages().findMore())
                QApplication::processEvents();
            resident = Bench::residentMb();
        });
        return resident;
    },
    QStringLiteral("MB"), 1536});

} // namespace
