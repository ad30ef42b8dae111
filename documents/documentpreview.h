#pragma once

#include "platform/printpreview.h"

#include <functional>

class QObject;
class QPrinter;
class QTextDocument;
class QWidget;

// Hands a finished document to the print preview, the one way every printout
// takes: the owner's pointer designates the document while the preview runs,
// and each paint request of the preview prints it while the owner lives.
class DocumentPreview
{
public:
    // How the preview window opens.
    enum class Window {
        Fitted, // the dialog's own size, the page fitted into it
        Large,  // two thirds of the screen, at 100 %
    };

    struct Request
    {
        QTextDocument &document;
        PrintPreview::Page page;
        QObject *owner;
        QTextDocument *&running; // the owner's pointer to the document being printed
        Window window = Window::Large;
        QWidget *parent = nullptr;
        // Runs on each paint request; without it, `running` is printed.
        std::function<void(QPrinter *printer)> paint;
    };

    DocumentPreview() = delete;

    // Returns when the preview is closed; `running` is null again then.
    static void show(const Request &request);
};
