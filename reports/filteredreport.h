#pragma once

#include "documents/report.h"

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

protected:
    using Report::Report;

    // read(const Filter &) gives the inputs; build(inputs) gives the document,
    // or none when the pass shows nothing (an export instead of a print).
    template<typename Filter, typename Read, typename Build>
    void runCycle(Read read, Build build, const PrintPreview::Page &page,
                  FilterClosing closing = FilterClosing::Close)
    {
        Filter filter;
        while (filter.exec() == QDialog::Accepted) {
            const auto inputs = read(std::as_const(filter));
            if (closing == FilterClosing::Close)
                filter.close();
            // The statements and the document take seconds for a long period: a sign of work meanwhile.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            const std::unique_ptr<QTextDocument> document = build(inputs);
            QApplication::restoreOverrideCursor();
            if (document)
                preview(*document, page);
        }
    }
};
