#pragma once

#include "reports/filteredreport.h"

#include <QTextTableFormat>

class ExtendedTextCursor;
class QTextTable;

// The excursion list: the travellers of one route at one date and minute, a row
// for every place, and the lines the responsible staff sign.
class RouteListReportProvider : public FilteredReport
{
public:
    RouteListReportProvider();

    void handle() override;

    // The travellers' table with its header row and as many empty rows after it.
    static QTextTable *createHeader(ExtendedTextCursor *cursor, const QTextTableFormat &format, int rows);
};
