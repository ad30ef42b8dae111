#pragma once

#include "reports/filteredreport.h"

#include <QDate>
#include <QPair>
#include <QTextTableFormat>
#include <QVariantMap>
#include <QVector>

class ExtendedTextCursor;
class QTextTable;

// The statistics form of a reporting period: nights spent, persons
// accommodated, persons who checked in, and the nights of floors 1 to 9.
class NightsReportProvider : public FilteredReport
{
public:
    NightsReportProvider();

    void handle() override;

    // A two-column table of rows + 1 rows whose first row holds the headers; the
    // cursor is left in the first cell of the second row.
    static QTextTable *createHeader(ExtendedTextCursor *cursor, const QTextTableFormat &format, int rows);

    // The statements of a period's form with their values, in the order it runs
    // them, so that they can be checked against the schema.
    static QVector<QPair<QString, QVariantMap>> statements(const QDate &from, const QDate &to);
};
