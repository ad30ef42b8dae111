#pragma once

#include <QMarginsF>
#include <QPageLayout>
#include <QPrinter>

#include <cstddef>
#include <functional>

class QObject;
class QTextDocument;
class QWidget;

// Every print preview of the program goes through here, so that tests can take
// the finished document instead of opening the modal preview. The preview is
// the program's own (PreviewDialog): it draws only the pages in view, so a
// document of thousands of pages opens at once.
class PrintPreview
{
public:
    // The printer the document is laid out for and printed on; the paper is
    // the printer's default.
    struct Page
    {
        Page(QPageLayout::Orientation orientation = QPageLayout::Portrait, const QMarginsF &margins = QMarginsF(),
             QPrinter::PrinterMode resolution = QPrinter::ScreenResolution)
            : orientation(orientation)
            , margins(margins)
            , resolution(resolution)
        {
        }

        QPageLayout::Orientation orientation;
        QMarginsF margins; // millimetres: left, top, right, bottom
        QPrinter::PrinterMode resolution;
    };

    struct Preview
    {
        Preview(QTextDocument &document, const Page &page = Page(), QWidget *parent = nullptr)
            : document(document)
            , page(page)
            , parent(parent)
        {
        }

        QTextDocument &document;
        Page page;
        QWidget *parent;
        // The dialog takes two thirds of the primary screen instead of its own size.
        bool twoThirdsOfScreen = false;
        // A zoom factor for the opening view; 0 keeps the dialog's fit to the window.
        qreal zoom = 0;
        // Prints the document on the printer the user chose in the preview, as
        // long as the context lives; without it, and for a document long
        // enough to be paginated in slices, the preview prints its pages itself.
        QObject *paintContext = nullptr;
        std::function<void(QPrinter *printer)> paint;
    };

    using Runner = std::function<void(const Preview &preview)>;
    // The shape of the first runners, which take the document alone.
    using DocumentRunner = std::function<void(QTextDocument &document, QWidget *parent)>;

    PrintPreview() = delete;

    // Sets the document's page size to the printer's page rectangle, then shows
    // it in the modal print preview from which it is printed.
    static void show(const Preview &preview);
    // The modal dialog itself, whatever runner is set: for a runner that takes
    // the document and still lets the dialog be seen.
    static void runDialog(const Preview &preview);

    static void setRunner(Runner runner);
    static void setRunner(DocumentRunner runner);
    // Back to the real dialog.
    static void setRunner(std::nullptr_t);
};
