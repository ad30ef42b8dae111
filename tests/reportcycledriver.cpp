#include "reportcycledriver.h"

#include "documentreader.h"

#include <QDialog>
#include <QTimer>

ReportCycleDriver &ReportCycleDriver::accept(Fill fill)
{
    steps.append({std::move(fill), true});
    return *this;
}

ReportCycleDriver &ReportCycleDriver::cancel(Fill look)
{
    steps.append({std::move(look), false});
    return *this;
}

bool ReportCycleDriver::run(const std::function<void()> &handle)
{
    next = 0;
    shown = 0;
    unexpected = false;
    arm();
    handle();
    return next == steps.size() && !unexpected;
}

QStringList ReportCycleDriver::lines(int preview) const
{
    if (preview < 0 || preview >= capture.count())
        return {};
    return DocumentReader::lines(*capture.shown(preview).document, DocumentReader::Everything);
}

void ReportCycleDriver::arm()
{
    driver.onNextModal([this](QWidget *modal) { act(modal); });
}

void ReportCycleDriver::act(QWidget *modal)
{
    ++shown;
    auto *filter = qobject_cast<QDialog *>(modal);
    if (!filter || next >= steps.size()) {
        unexpected = true;
        if (filter)
            filter->reject();
        return;
    }
    const Step step = steps.at(next++);
    if (step.fill)
        step.fill(filter);
    if (!step.accepted) {
        filter->reject();
        return;
    }
    // The report shows its filter again after the preview: wait for it once this
    // action is over (the driver's action must not be replaced while it runs).
    QTimer::singleShot(0, &driver, [this] { arm(); });
    filter->accept();
}
