#pragma once

#include "reports/filteredreport.h"

#include <QTextTableFormat>

class ExtendedTextCursor;
class QTextTable;

// The room load map: the rooms of the current legal unit floor by floor at one
// date and hour, with their places, the stays current then and their occupants.
class RoomsReportProvider : public FilteredReport
{
public:
    RoomsReportProvider();

    void handle() override;

    // The room table with its header row and as many empty rows after it.
    static QTextTable *createHeader(ExtendedTextCursor *cursor, const QTextTableFormat &format, int rows);
};
