/*
 * Runs the preview window: it joins the page view, the page and zoom tools, the search for pages
 * and printing. A zero-interval timer, m_finding, calls findNext for one slice of pages at a time,
 * so the window answers between slices. goToPage shows a page already found, or leaves its index
 * in m_wantedPage for findNext to open later. The view's signals carry its page and zoom back to
 * the tools, and showProgress derives the count, the state text and the stop button from the
 * timer, the wanted page and the pages found.
 */
#include "platform/previewdialog.h"

#include "platform/progress.h"
#include "ui_previewdialog.h"

#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QStyle>
#include <QTextDocument>

namespace {
const int zoomSteps[] = {12, 25, 50, 75, 100, 125, 150, 200, 400, 800};
// The largest page count the tools keep room for: a year's settlement sheet has a few thousand.
const int widestCount = 99999;
} // namespace

PreviewDialog::PreviewDialog(const PrintPreview::Preview &preview, QPrinter &printer, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::PreviewDialog>())
    , m_preview(preview)
    , m_printer(printer)
    , m_pages(preview.document)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    ui->firstPageButton->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    ui->previousPageButton->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    ui->nextPageButton->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    ui->lastPageButton->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
    for (const int step : zoomSteps)
        ui->zoomCombo->addItem(QStringLiteral("%1%").arg(step));
    // These match the view's own defaults, fit to width and one column; setChecked does not emit
    // clicked, so the view is not called.
    ui->fitWidthButton->setChecked(true);
    ui->onePageButton->setChecked(true);
    keepPageToolsStill();

    connect(ui->fitWidthButton, &QToolButton::clicked, this, [this] { ui->pagesView->setFit(PagesView::Fit::Width); });
    connect(ui->fitPageButton, &QToolButton::clicked, this, [this] { ui->pagesView->setFit(PagesView::Fit::Page); });
    // In and out use the same factor, so one step each way returns to the start: 100% to 125% and
    // back, unless the view's limits cut in.
    connect(ui->zoomInButton, &QToolButton::clicked, this, [this] { ui->pagesView->setZoom(ui->pagesView->zoom() * 1.25); });
    connect(ui->zoomOutButton, &QToolButton::clicked, this, [this] { ui->pagesView->setZoom(ui->pagesView->zoom() / 1.25); });
    connect(ui->zoomCombo, QOverload<int>::of(&QComboBox::activated), this, &PreviewDialog::applyZoomText);
    connect(ui->zoomCombo->lineEdit(), &QLineEdit::editingFinished, this, &PreviewDialog::applyZoomText);
    connect(ui->firstPageButton, &QToolButton::clicked, this, [this] { goToPage(0); });
    connect(ui->previousPageButton, &QToolButton::clicked, this,
            [this] { goToPage(ui->pagesView->currentPage() - ui->pagesView->columns()); });
    connect(ui->nextPageButton, &QToolButton::clicked, this,
            [this] { goToPage(ui->pagesView->currentPage() + ui->pagesView->columns()); });
    connect(ui->lastPageButton, &QToolButton::clicked, this, [this] {
        m_finding.start();
        // INT_MAX stands for the last page while the count is unknown: no page count exceeds it,
        // so findNext opens the last page when the search ends.
        goToPage(m_pages.isComplete() ? m_pages.pageCount() - 1 : INT_MAX);
    });
    connect(ui->pageSpin, &QSpinBox::editingFinished, this, [this] { goToPage(ui->pageSpin->value() - 1); });
    connect(ui->onePageButton, &QToolButton::clicked, this, [this] { ui->pagesView->setColumns(1); });
    connect(ui->twoPagesButton, &QToolButton::clicked, this, [this] { ui->pagesView->setColumns(2); });
    connect(ui->pageSetupButton, &QToolButton::clicked, this, &PreviewDialog::setUpPage);
    connect(ui->printButton, &QToolButton::clicked, this, &PreviewDialog::print);
    connect(ui->stopButton, &QPushButton::clicked, this, &PreviewDialog::stopFinding);
    connect(ui->pagesView, &PagesView::currentPageChanged, this, &PreviewDialog::showCurrentPage);
    connect(ui->pagesView, &PagesView::zoomChanged, this, &PreviewDialog::showZoom);
    connect(&m_pages, &DocumentPages::pageCountChanged, this, &PreviewDialog::showProgress);

    // With interval 0 the timer fires whenever the event loop has nothing else waiting.
    m_finding.setInterval(0);
    connect(&m_finding, &QTimer::timeout, this, &PreviewDialog::findNext);

    if (preview.zoom > 0) {
        // Qt refuses to uncheck the checked button of an auto-exclusive group, so the
        // exclusiveness is lifted for the moment.
        ui->fitWidthButton->setAutoExclusive(false);
        ui->fitWidthButton->setChecked(false);
        ui->fitWidthButton->setAutoExclusive(true);
    }
    showPages();
    if (preview.zoom > 0)
        ui->pagesView->setZoom(preview.zoom);
}

// Defined here, where Ui::PreviewDialog is a complete type, as unique_ptr needs to delete it.
PreviewDialog::~PreviewDialog() = default;

DocumentPages &PreviewDialog::pages()
{
    return m_pages;
}

QPrinter &PreviewDialog::printer()
{
    return m_printer;
}

qreal PreviewDialog::zoom() const
{
    return ui->pagesView->zoom();
}

// The first pages now, the rest between events.
void PreviewDialog::showPages()
{
    m_pages.restart();
    m_pages.findMore();
    const QRectF paper = m_printer.paperRect(QPrinter::DevicePixel);
    const QRectF text = m_printer.pageRect(QPrinter::DevicePixel);
    // Printer dots to screen pixels: at 96 dpi on screen and 300 on the printer the scale is 0.32,
    // and paper 2480 dots wide shows 794 pixels wide at zoom 1.
    const qreal unitScale = m_printer.resolution() > 0 ? logicalDpiX() / qreal(m_printer.resolution()) : 1;
    ui->pagesView->setPages(&m_pages, paper.size(), text.topLeft() - paper.topLeft(), unitScale);
    ui->pagesView->showPage(0);
    if (!m_pages.isComplete())
        m_finding.start();
    showProgress();
}

void PreviewDialog::findNext()
{
    const bool more = m_pages.findMore();
    // The wanted page opens once it is found, or the last page opens if the search ends short of
    // it: index 49 wanted in a document of 30 pages opens index 29. With no pages at all the index
    // is -1, which showPage ignores.
    if (m_wantedPage >= 0 && (m_wantedPage < m_pages.pageCount() || !more)) {
        const int page = std::min(m_wantedPage, m_pages.pageCount() - 1);
        m_wantedPage = -1;
        ui->pagesView->showPage(page);
    }
    // Stopped before showProgress, which reads whether the timer runs.
    if (!more)
        m_finding.stop();
    showProgress();
}

void PreviewDialog::stopFinding()
{
    m_finding.stop();
    // Forgotten as well, or a later search would jump to a page asked for before the stop.
    m_wantedPage = -1;
    showProgress();
}

void PreviewDialog::goToPage(int index)
{
    if (index < 0)
        index = 0;
    // With 200 pages found and more to come, index 149 opens at once and index 499 waits. In a
    // complete document an index past the end opens the last page.
    if (index < m_pages.pageCount() || m_pages.isComplete()) {
        // Drops an earlier request still waiting, which would otherwise move the view away later.
        m_wantedPage = -1;
        ui->pagesView->showPage(std::min(index, m_pages.pageCount() - 1));
        return;
    }
    m_wantedPage = index;
    m_finding.start();
    showProgress();
}

void PreviewDialog::showProgress()
{
    const int count = m_pages.pageCount();
    const bool finding = m_finding.isActive() && !m_pages.isComplete();
    // While the count is open the box accepts numbers beyond the pages found, so that such a page
    // can be asked for. An empty document still gets a maximum of 1.
    ui->pageSpin->setMaximum(std::max(1, m_pages.isComplete() ? count : std::max(widestCount, count)));
    ui->pageCountLabel->setText(m_pages.isComplete() ? QStringLiteral("/ %1").arg(count)
                                                     : QStringLiteral("/ %1…").arg(count));
    // While pages are found the count ends in "…" and "Остановить" shows; a
    // page asked for and not found yet is named.
    QString state;
    if (finding && m_wantedPage == INT_MAX)
        state = QStringLiteral("Идет подсчет страниц: последняя страница откроется, когда он закончится");
    else if (finding && m_wantedPage >= 0)
        state = QStringLiteral("Идет подсчет страниц: страница %1 откроется, когда будет найдена").arg(m_wantedPage + 1);
    else if (!m_pages.isComplete() && !finding)
        state = QStringLiteral("Подсчет страниц остановлен");
    ui->progressLabel->setText(state);
    ui->stopButton->setVisible(finding);
}

// The page number and the count are as wide as the largest count from the
// start, so that the tools after them stay where they are while pages are
// counted and a click aimed at one of them lands on it.
void PreviewDialog::keepPageToolsStill()
{
    // Set before sizeHint is asked, because the hint depends on the widest value in the range.
    ui->pageSpin->setMaximum(widestCount);
    ui->pageSpin->setMinimumWidth(ui->pageSpin->sizeHint().width());
    const QFontMetrics metrics = ui->pageCountLabel->fontMetrics();
    ui->pageCountLabel->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("/ %1…").arg(widestCount)));
}

void PreviewDialog::showCurrentPage(int index)
{
    const QSignalBlocker blocker(ui->pageSpin);
    ui->pageSpin->setValue(index + 1);
}

void PreviewDialog::showZoom(qreal zoom)
{
    ui->zoomCombo->setEditText(QStringLiteral("%1%").arg(qRound(zoom * 100)));
}

void PreviewDialog::applyZoomText()
{
    QString text = ui->zoomCombo->currentText();
    text.remove(QLatin1Char('%'));
    bool ok = false;
    const double percent = text.trimmed().toDouble(&ok);
    // "125 %" becomes 1.25. The view clamps the zoom and signals it back, so "2000" ends as 1000%
    // in the box; text that is no positive number is replaced by the present zoom.
    if (ok && percent > 0) {
        ui->fitWidthButton->setAutoExclusive(false);
        ui->fitPageButton->setAutoExclusive(false);
        ui->fitWidthButton->setChecked(false);
        ui->fitPageButton->setChecked(false);
        ui->fitWidthButton->setAutoExclusive(true);
        ui->fitPageButton->setAutoExclusive(true);
        ui->pagesView->setZoom(percent / 100);
    } else {
        showZoom(ui->pagesView->zoom());
    }
}

// A new page set-up lays the document out again on the new page.
void PreviewDialog::setUpPage()
{
    QPageSetupDialog dialog(&m_printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The paper without its margins, in printer dots, the same units in which showPages gives the
    // view the paper and the text offset.
    const QRectF text = m_printer.pageRect(QPrinter::DevicePixel);
    m_preview.document.setPageSize(text.size());
    showPages();
}

void PreviewDialog::print()
{
    QPrintDialog dialog(&m_printer, this);
    if (dialog.exec() == QDialog::Accepted)
        printPages();
}

// A short document prints itself through its owner, as it always has; a sliced
// one page after page, with a progress from its first page that can stop it.
void PreviewDialog::printPages()
{
    // Without both paint and paintContext even an unsliced document takes the way below.
    if (!m_pages.isSliced() && m_preview.paint && m_preview.paintContext) {
        m_preview.paint(&m_printer);
        return;
    }
    // The print finds the pages it needs itself: counting them beside it would lay them out twice.
    const bool counting = m_finding.isActive();
    m_finding.stop();
    Progress progress(this, true);
    const auto step = [this, &progress](int printed) {
        // The printer gives 0 for both ends when no range is chosen: then printing counts from
        // page 1 with no upper limit.
        const int first = std::max(m_printer.fromPage(), 1);
        const int last = m_printer.toPage() > 0 ? m_printer.toPage() : INT_MAX;
        // Until all the pages are found, the rows still to paginate tell how many there will be.
        const bool known = m_pages.isComplete() || last <= m_pages.pageCount();
        // Pages 3 to 10 of a longer document make 10 - 3 + 1 = 8. The total is never less than
        // what is already printed, should the estimate fall short.
        const int all = std::max(printed, std::min(last, m_pages.estimatedPageCount()) - first + 1);
        const QString text = known ? QStringLiteral("Напечатано страниц: %1 из %2").arg(printed).arg(all)
                                   : QStringLiteral("Напечатано страниц: %1 из примерно %2").arg(printed).arg(all);
        return progress.show({text, printed, all});
    };
    // Shows the progress before the first page; a false answer here means nothing is printed.
    if (step(0))
        m_pages.print(m_printer, step);
    // Taken up again only if it was running before, so a count the user stopped stays stopped.
    if (counting && !m_pages.isComplete())
        m_finding.start();
    showProgress();
}
