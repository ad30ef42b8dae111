#pragma once

#include "reports/filteredreport.h"

#include <QDate>
#include <QPair>
#include <QTextTableFormat>
#include <QVariantMap>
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

    // The statements with their values, so that they can be checked against the
    // schema: the chosen streams, a stream's title and its learners (of `stream`),
    // and the file's learners of the chosen streams.
    static QVector<QPair<QString, QVariantMap>> statements(const QVector<int> &filter, const QDate &from,
                                                           const QDate &to, int stream);

    // The block's title, then its table with the header row and as many empty rows.
    static QTextTable *createHeader(ExtendedTextCursor *cursor, const QTextTableFormat &format, int rows,
                                    const QString &title);
};
