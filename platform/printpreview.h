#pragma once

#include <QPageLayout>

#include <functional>

class QTextDocument;
class QWidget;

// Every print preview of the program goes through here, so that tests can take
// the finished document instead of opening the modal preview.
class PrintPreview
{
public:
    using Runner = std::function<void(QTextDocument &document, QWidget *parent)>;

    PrintPreview() = delete;

    // Shows the document in a modal print preview from which it is printed; a
    // valid layout is the page the document was laid out for.
    static void show(QTextDocument &document, QWidget *parent = nullptr, const QPageLayout &layout = QPageLayout());

    static void setRunner(Runner runner);
};
