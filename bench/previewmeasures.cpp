// The preview of a year's accommodation settlement sheet as a user sees it:
// from the filter's OK (the accepted inputs, the document built under the busy
// progress) to the first page painted in the program's preview, the memory the
// process holds with that preview open once all its pages are found, and the
// sheet printed from the open preview to a PDF file, with its progress.

#include "measure.h"
#include "sample.h"

#include "platform/previewdialog.h"
#include "reports/paymentsreportprovider.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>

#include <functional>
#include <memory>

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
    const std::unique_ptr<QTextDocument> document = FilteredReport::buildShowingProgress(
        QStringLiteral("Расчетная ведомость"), &PaymentsReportProvider::build, yearOfAllPersons());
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

// The preview a print starts from: the sheet's first page shown, its pages
// still being counted, as when a user prints at once.
struct OpenSheet
{
    std::unique_ptr<QTextDocument> document;
    std::unique_ptr<QPrinter> printer;
    std::unique_ptr<PreviewDialog> dialog;
    QTemporaryDir folder;
};
std::unique_ptr<OpenSheet> openSheet;

void openSheetPreview(int)
{
    openSheet = std::make_unique<OpenSheet>();
    openSheet->document = PaymentsReportProvider::build(yearOfAllPersons());
    PrintPreview::Preview preview(*openSheet->document,
                                  PrintPreview::Page(QPageLayout::Landscape, QMarginsF(10, 10, 10, 10)));
    preview.zoom = 1.0;
    PrintPreview::setRunner([](const PrintPreview::Preview &request) {
        openSheet->printer = std::make_unique<QPrinter>(request.page.resolution);
        openSheet->printer->setPageOrientation(request.page.orientation);
        openSheet->printer->setPageMargins(request.page.margins, QPageLayout::Millimeter);
        openSheet->dialog = std::make_unique<PreviewDialog>(request, *openSheet->printer);
    });
    PrintPreview::show(preview);
    PrintPreview::setRunner(nullptr);
    bool painted = false;
    QObject::connect(&openSheet->dialog->pages(), &DocumentPages::pagePainted, openSheet->dialog.get(),
                     [&painted](int page) { painted = painted || page == 0; });
    openSheet->dialog->resize(1280, 720);
    openSheet->dialog->show();
    QElapsedTimer waited;
    waited.start();
    while (!painted && waited.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    openSheet->printer->setOutputFormat(QPrinter::PdfFormat);
    openSheet->printer->setOutputFileName(openSheet->folder.filePath(QStringLiteral("sheet.pdf")));
}

const Bench::Registrar printToPdf({QStringLiteral("a year's accommodation sheet: printed to PDF from the preview"),
    Bench::loadSample, [](int) { openSheet->dialog->printPages(); }, {}, true, {}, {}, openSheetPreview,
    [](int) {
        if (!QFile::exists(openSheet->printer->outputFileName()))
            qWarning("the sheet's PDF was not written");
        openSheet.reset();
    }});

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
