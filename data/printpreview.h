#pragma once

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

    // Shows the document in a modal print preview from which it is printed.
    static void show(QTextDocument &document, QWidget *parent = nullptr);

    static void setRunner(Runner runner);
};
