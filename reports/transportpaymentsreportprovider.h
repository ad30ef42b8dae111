#pragma once

#include "documents/reportlayout.h"
#include "reports/filteredreport.h"

#include <QDateTime>
#include <QPair>
#include <QTextTableFormat>

class ExtendedTextCursor;
class QTextTable;

// The settlement sheet of transport services: the receipts of a period trip by
// trip, a trip being one route at one minute, each with its total, and a grand
// total last.
class TransportPaymentsReportProvider : public FilteredReport
{
public:
    // The period between two moments, both included, and a route (0 or less: all).
    struct Inputs
    {
        QPair<QDateTime, QDateTime> period;
        int route = -1;
    };

    TransportPaymentsReportProvider();

    void handle() override;

    static std::unique_ptr<QTextDocument> makeSheet(const Inputs &inputs);

    // The receipts of the period (":start", ":end") and the route (":route").
    static QString receiptsStatement();
    // Its columns, in its order.
    enum ReceiptColumn {
        ReceiptNumber,
        PersonName,
        Amount,
        StreamName,
        Cost,
        PayDate,
        PayTypeName,
        RouteId,
        RouteName,
        TripMoment
    };

    // The sheet table with its header row and as many empty rows after it,
    // the cells of each span merged.
    static QTextTable *createHeader(ExtendedTextCursor *cursor, const QTextTableFormat &format, int rows,
                                    const QVector<ReportLayout::Span> &spans = {});
};
