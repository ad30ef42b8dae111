#pragma once

#include "reports/filteredreport.h"

#include <QDate>
#include <QTextTableFormat>
#include <QVector>

class ExtendedTextCursor;
class QTextTable;

// The student list: the learners of each chosen stream, one block per stream,
// printed, or written as a CSV file of the same persons.
class PhReportProvider : public FilteredReport
{
public:
    PhReportProvider();

    void handle() override;

    // The filter's stream and programme ids (-1 for none), the period of the
    // streams' start dates, and whether only persons with a registering user count.
    static std::unique_ptr<QTextDocument> makeReport(QVector<int> filter, QDate from, QDate to, bool fact);
    static void makeExport(QVector<int> filter, QDate from, QDate to, bool fact);

    // The block's title, then its table with the header row and as many empty rows.
    static QTextTable *createHeader(ExtendedTextCursor *cursor, const QTextTableFormat &format, int rows,
                                    const QString &title);
};
