#pragma once

#include "reports/filteredreport.h"

#include <QDateTime>
#include <QPair>
#include <QTextTableFormat>
#include <QVariantMap>
#include <QVector>

class ExtendedTextCursor;
class QTextTable;

// The excursion list: the travellers of one route at one date and minute, a row
// for every place, and the lines the responsible staff sign.
class RouteListReportProvider : public FilteredReport
{
public:
    RouteListReportProvider();

    void handle() override;

    // The statements of a list with their values, in the order it runs them, so
    // that they can be checked against the schema: the route's name, the
    // travellers and the signatories.
    static QVector<QPair<QString, QVariantMap>> statements(int route, const QDateTime &trip);

    // The travellers' table with its header row and as many empty rows after it.
    static QTextTable *createHeader(ExtendedTextCursor *cursor, const QTextTableFormat &format, int rows);
};
