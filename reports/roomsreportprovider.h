#pragma once

#include "documents/reportlayout.h"
#include "reports/filteredreport.h"

#include <QDateTime>
#include <QPair>
#include <QTextTableFormat>

class ExtendedTextCursor;
class QTextTable;

// The room load map: the rooms of the current legal unit floor by floor at one
// date and hour, with their places, the stays current then and their occupants.
class RoomsReportProvider : public FilteredReport
{
public:
    // The filter's choices: the moment, a floor (0: all), a type (when the flag
    // is set), and whether rooms with free places and with occupants are shown.
    struct Inputs
    {
        int floor = 0;
        bool showFree = true;
        bool showOccupied = true;
        QPair<bool, QString> type;
        QDateTime moment;
    };

    RoomsReportProvider();

    void handle() override;

    // The map of the current legal unit for the choices.
    static std::unique_ptr<QTextDocument> makeMap(const Inputs &inputs);

    // The rooms of a legal unit (":id") with their whole stay history.
    static QString roomsStatement();
    // Its columns, in its order: the room's, then its stay's (NULL without one).
    enum RoomColumn {
        RoomId,
        RoomNumber,
        RoomFloor,
        RoomType,
        RoomPlaces,
        OccupantId,
        CheckIn,
        CheckOut,
        OccupantName,
        OccupantSurname,
        OccupantSecondName,
        StayPlaces
    };

    // The room table with its header row and as many empty rows after it,
    // the cells of each span merged.
    static QTextTable *createHeader(ExtendedTextCursor *cursor, const QTextTableFormat &format, int rows,
                                    const QVector<ReportLayout::Span> &spans = {});
};
