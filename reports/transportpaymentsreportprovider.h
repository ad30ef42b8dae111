#pragma once

#include "reports/filteredreport.h"

#include <QTextTableFormat>

class ExtendedTextCursor;
class QTextTable;

// The settlement sheet of transport services: the receipts of a period trip by
// trip, a trip being one route at one minute, each with its total, and a grand
// total last.
class TransportPaymentsReportProvider : public FilteredReport
{
public:
    TransportPaymentsReportProvider();

    void handle() override;

    // The sheet table with its header row and as many empty rows after it.
    static QTextTable *createHeader(ExtendedTextCursor *cursor, const QTextTableFormat &format, int rows);
};
