#pragma once

#include "documents/report.h"
#include "platform/progress.h"

#include <QApplication>
#include <QDialog>
#include <QTextDocument>

#include <memory>
#include <utility>

// A report behind a filter dialog. Each handle() builds its filter once and runs
// it until it is not accepted; every accepted run reads the inputs, builds a new
// document from them and previews it, and the same filter then opens again with
// the inputs the user left.
class FilteredReport : public Report
{
public:
    // The cash summary leaves its accepted, already hidden filter as it is.
    enum class FilterClosing { Close, LeaveHidden };

    // Builds the document of the report of that name from the inputs, as an
    // accepted filter does: the statements and the document take seconds for a
    // long period, and a busy progress names the report meanwhile.
    template<typename Build, typename Inputs>
    static std::unique_ptr<QTextDocument> buildShowingProgress(const QString &name, Build build, const Inputs &inputs)
    {
        Progress building(nullptr, false);
        building.show({QStringLiteral("Формируется отчет «%1»…").arg(name)});
        QApplication::setOverrideCursor(Qt::WaitCursor);
        std::unique_ptr<QTextDocument> document = build(inputs);
        QApplication::restoreOverrideCursor();
        return document;
    }

protected:
    using Report::Report;

    // read(const Filter &) gives the inputs; build(inputs) gives the document,
    // or none when the pass shows nothing (an export instead of a print). The
    // name is the report's, as its menu entry gives it.
    template<typename Filter, typename Read, typename Build>
    void runCycle(const QString &name, Read read, Build build, const PrintPreview::Page &page,
                  FilterClosing closing = FilterClosing::Close)
    {
        Filter filter;
        while (filter.exec() == QDialog::Accepted) {
            const auto inputs = read(std::as_const(filter));
            if (closing == FilterClosing::Close)
                filter.close();
            const std::unique_ptr<QTextDocument> document = buildShowingProgress(name, build, inputs);
            if (document)
                preview(*document, page);
        }
    }
};
