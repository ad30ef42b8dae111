#pragma once

#include "modaldriver.h"
#include "previewcapture.h"

#include <QList>

#include <functional>

class QDialog;

// Drives a report's filter-and-preview cycle without a window: each step acts on
// the next filter the report shows (fills it and accepts, or cancels it), and
// every preview is captured instead of shown. A filter shown after the last step
// is cancelled and counted as unexpected, so a report's handle() never hangs.
//
//   ReportCycleDriver cycle;
//   cycle.accept([](QDialog *filter) { ... set the inputs ... }).cancel();
//   QVERIFY(cycle.run([&report] { report.handle(); }));
//   QCOMPARE(cycle.previews().count(), 1);
class ReportCycleDriver
{
public:
    using Fill = std::function<void(QDialog *filter)>;

    ReportCycleDriver() = default;
    ReportCycleDriver(const ReportCycleDriver &) = delete;
    ReportCycleDriver &operator=(const ReportCycleDriver &) = delete;

    // Fills the next filter (if fill is given) and presses its OK.
    ReportCycleDriver &accept(Fill fill = {});
    // Looks at the next filter (if look is given) and cancels it.
    ReportCycleDriver &cancel(Fill look = {});

    // Runs handle(); true when every step met its filter and no filter came after them.
    bool run(const std::function<void()> &handle);

    const PreviewCapture &previews() const { return capture; }
    // The previews' documents as DocumentReader lines with every detail.
    QStringList lines(int preview = 0) const;
    int filtersShown() const { return shown; }

private:
    struct Step
    {
        Fill fill;
        bool accepted;
    };

    void arm();
    void act(QWidget *modal);

    PreviewCapture capture;
    ModalDriver driver;
    QList<Step> steps;
    int next = 0;
    int shown = 0;
    bool unexpected = false;
};
