#pragma once

#include "platform/documentpages.h"
#include "platform/printpreview.h"

#include <QDialog>
#include <QTimer>

#include <memory>

class QPrinter;

namespace Ui {
class PreviewDialog;
}

// The program's print preview: the pages of a document as they will be
// printed, zoomed, fitted, paged through one or two at a time, set up and
// printed. Its pages are found while it is open, a slice at a time between
// events, and the first are shown at once; only the pages in view are drawn,
// and printing draws one page after another.
class PreviewDialog : public QDialog
{
    Q_OBJECT

public:
    PreviewDialog(const PrintPreview::Preview &preview, QPrinter &printer, QWidget *parent = nullptr);
    ~PreviewDialog() override;

    DocumentPages &pages();
    QPrinter &printer();
    qreal zoom() const;
    // Stops finding pages; the preview keeps those found.
    void stopFinding();
    // Shows the page (from 0), finding the pages up to it first.
    void goToPage(int index);
    // Asks for the printer, then prints on it.
    void print();
    // Prints on the printer as it is set up.
    void printPages();

private:
    void findNext();
    void showPages();
    void showProgress();
    void keepPageToolsStill();
    void showCurrentPage(int index);
    void showZoom(qreal zoom);
    void applyZoomText();
    void setUpPage();

    std::unique_ptr<Ui::PreviewDialog> ui;
    const PrintPreview::Preview m_preview;
    QPrinter &m_printer;
    DocumentPages m_pages;
    QTimer m_finding;
    int m_wantedPage = -1;
};
