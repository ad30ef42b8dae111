#include "reports/roomsreportprovider.h"

#include "data/safesqlquery.h"
#include "documents/extendedtextcursor.h"
#include "documents/reportlayout.h"
#include "login/loginstatemanager.h"
#include "reports/reportsroomsfilter.h"

#include <QTextTable>

#include <algorithm>
#include <map>
#include <vector>

namespace {

using Inputs = RoomsReportProvider::Inputs;
using Column = RoomsReportProvider::RoomColumn;

struct Stay
{
    QDateTime in;
    QDateTime out;
    QString occupant;
    int places = 0;
};

struct Room
{
    int id = 0;
    QString number;
    QString type;
    int floor = 0;
    int places = 0;
    QVector<Stay> stays; // the current ones only
    int taken = 0;
};

const QVector<Qt::Alignment> columnAlignments{Qt::AlignHCenter, Qt::AlignLeft,     Qt::AlignHCenter,
                                              Qt::AlignLeft,    Qt::AlignHCenter, Qt::AlignLeft};

bool passes(const Room &room, const Inputs &inputs)
{
    if (inputs.floor != 0 && room.floor != inputs.floor)
        return false;
    return !inputs.type.first || room.type == inputs.type.second;
}

// Every room of the unit that passes the floor and type choices, with the stays
// current at the moment, read from the unit's whole stay history in one pass.
// Most of the history lies in the past: a stay's other columns are converted
// only once its check-out has shown it may be current. False when the statement
// failed (the SQL error box was shown).
bool readRooms(int unitId, const Inputs &inputs, std::vector<Room> &passed)
{
    SafeSqlQuery query;
    query.setForwardOnly(true);
    query.prepare(RoomsReportProvider::roomsStatement());
    query.bindValue(QStringLiteral(":id"), unitId);
    if (!query.safeExec())
        return false;

    std::map<int, Room> rooms;
    std::map<int, bool> tested; // room id: whether it passed
    while (query.next()) {
        const int id = query.value(Column::RoomId).toInt();
        auto known = tested.find(id);
        if (known == tested.end()) {
            Room room;
            room.id = id;
            room.number = query.value(Column::RoomNumber).toString();
            room.floor = query.value(Column::RoomFloor).toInt();
            room.type = query.value(Column::RoomType).toString();
            room.places = query.value(Column::RoomPlaces).toInt();
            const bool passed = passes(room, inputs);
            known = tested.emplace(id, passed).first;
            if (passed)
                rooms.emplace(id, room);
        }
        if (!known->second || query.isNull(Column::OccupantId))
            continue;
        // Current: check-in <= moment <= check-out, both included.
        const QDateTime out = query.value(Column::CheckOut).toDateTime();
        if (out < inputs.moment)
            continue;
        const QDateTime in = query.value(Column::CheckIn).toDateTime();
        if (inputs.moment < in)
            continue;
        const QString occupant = query.value(Column::OccupantSurname).toString() + QLatin1Char(' ')
                                 + query.value(Column::OccupantName).toString() + QLatin1Char(' ')
                                 + query.value(Column::OccupantSecondName).toString();
        if (occupant.simplified().isEmpty())
            continue;
        const int places = query.value(Column::StayPlaces).toInt();
        Room &room = rooms[id];
        room.stays.append(Stay{in, out, occupant, places});
        room.taken += places;
    }

    passed.reserve(rooms.size());
    for (auto &entry : rooms)
        passed.push_back(std::move(entry.second));
    // Numbers compare code unit by code unit: 10 before 2, 2 before 2а.
    std::stable_sort(passed.begin(), passed.end(), [](const Room &a, const Room &b) {
        if (a.floor != b.floor)
            return a.floor < b.floor;
        return a.number < b.number;
    });
    return true;
}

// A room with free places is one with fewer current stays than places: the
// choice counts stays, not the places they take.
bool shown(const Room &room, const Inputs &inputs)
{
    if (inputs.showFree && inputs.showOccupied)
        return true;
    if (inputs.showFree)
        return room.stays.size() < room.places;
    return !room.stays.isEmpty();
}

QString stateText(const Room &room)
{
    QString text;
    for (int i = 0; i < room.taken; ++i)
        text += QStringLiteral("1 - занято\n");
    if (room.places - room.taken > 0)
        text += QString::number(room.places - room.taken) + QStringLiteral(" - свободно");
    return text;
}

QStringList roomCells(const Room &room)
{
    QStringList periods;
    QStringList occupants;
    for (const Stay &stay : room.stays) {
        periods << stay.in.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" - ")
                       + stay.out.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
        occupants << stay.occupant;
    }
    return {room.number,     room.type,
            QString::number(room.places), stateText(room),
            periods.join(QLatin1Char('\n')), occupants.join(QLatin1Char('\n'))};
}

// One line of the table: a floor line or the summary (a merged row), or a room.
struct Line
{
    const Room *room = nullptr;
    QString merged;
};

QString floorLine(int floor, int places, int taken)
{
    return QStringLiteral("%0 этаж (мест - %1, из них занято - %2, свободно - %3)")
        .arg(QString::number(floor), QString::number(places), QString::number(taken),
             QString::number(places - taken));
}

// The shown rooms floor by floor, each floor under its figures, and the summary.
// Floor figures and the summary count every room that passed the floor and
// type choices, shown or not.
QVector<Line> mapLines(const std::vector<Room> &rooms, bool read, const Inputs &inputs)
{
    std::map<int, QPair<int, int>> floors; // floor: places, taken
    int places = 0;
    int taken = 0;
    for (const Room &room : rooms) {
        floors[room.floor].first += room.places;
        floors[room.floor].second += room.taken;
        places += room.places;
        taken += room.taken;
    }

    QVector<Line> lines;
    bool anyFloor = false;
    int lastFloor = 0;
    for (const Room &room : rooms) {
        if (!shown(room, inputs))
            continue;
        if (!anyFloor || room.floor != lastFloor) {
            const QPair<int, int> figures = floors[room.floor];
            lines.append(Line{nullptr, floorLine(room.floor, figures.first, figures.second)});
            anyFloor = true;
            lastFloor = room.floor;
        }
        lines.append(Line{&room, {}});
    }
    // Without the rooms there are no figures to sum: no summary rather than zeros.
    if (read) {
        lines.append(Line{nullptr, QStringLiteral("Мест всего - %0, в т.ч. свободно - %1, занято - %2")
                                       .arg(QString::number(places), QString::number(places - taken),
                                            QString::number(taken))});
    }
    return lines;
}

// The room table: a room's cells, or a bold line across the table.
void writeLines(ExtendedTextCursor &cursor, const QVector<Line> &lines, const QTextCharFormat &format)
{
    const QTextTableFormat tableFormat =
        ReportLayout::dataTableFormat({5.2, 30.7, 4.2, 9.4, 21.9, 28.6}, 1, Qt::AlignRight);
    QVector<ReportLayout::Span> spans;
    QTextCharFormat bold = format;
    bold.setFontWeight(QFont::Bold);
    QVector<ReportLayout::TextRow> rows;
    rows.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const Line &line = lines.at(i);
        if (line.room) {
            rows.append({roomCells(*line.room), columnAlignments, {}});
        } else {
            spans.append({i + 1, 0, 1, int(columnAlignments.size())});
            rows.append({{line.merged}, {Qt::AlignLeft}, bold});
        }
    }
    QTextTable *table = RoomsReportProvider::createHeader(&cursor, tableFormat, lines.size(), spans);
    ReportLayout::writeRows(table, 1, rows, format);
}

} // namespace

std::unique_ptr<QTextDocument> RoomsReportProvider::makeMap(const Inputs &inputs)
{
    const OrganizationInfo unit = LoginStateManager::instance()->getOrganizationInfo();
    auto document = ReportLayout::newDocument();
    ExtendedTextCursor cursor(document.get());
    const QTextCharFormat format = ReportLayout::textFormat();
    ReportLayout::insertPageHead(
        cursor, format, unit.getName(),
        {{QStringLiteral("\nКАРТА ЗАГРУЗКИ НОМЕРОВ на ") + inputs.moment.toString(QStringLiteral("dd.MM.yyyy hh:mm")),
          QFont::Bold}});
    cursor.insertText(QStringLiteral("\n"));

    std::vector<Room> rooms;
    const bool read = readRooms(unit.getId(), inputs, rooms);
    writeLines(cursor, mapLines(rooms, read, inputs), format);
    return document;
}

RoomsReportProvider::RoomsReportProvider() = default;

QString RoomsReportProvider::roomsStatement()
{
    return QStringLiteral(
        "select rooms.id, rooms.num, rooms.floor, rooms.descr, rooms.size, accommodation.whom, "
        "accommodation.dat_in, accommodation.dat_out, ph_person.name, ph_person.surname, ph_person.fname, "
        "rates.size from rooms left join accommodation on accommodation.room=rooms.id left join ph_person     "
        "on ph_person.id=accommodation.whom left join rates         on rates.id = accommodation.rate where "
        "rooms.org_id = :id order by rooms.floor, rooms.num");
}

void RoomsReportProvider::handle()
{
    runCycle<ReportsRoomsFilter>(
        QStringLiteral("Карта загрузки номеров"),
        [](const ReportsRoomsFilter &filter) {
            Inputs inputs;
            inputs.floor = filter.getFloor();
            inputs.showFree = filter.needFree();
            inputs.showOccupied = filter.needOccupied();
            inputs.type = filter.getTypes();
            inputs.moment = filter.getDateTime();
            return inputs;
        },
        makeMap, ReportLayout::page(QPageLayout::Portrait, QMarginsF(8, 10, 8, 10)));
}

QTextTable *RoomsReportProvider::createHeader(ExtendedTextCursor *cursor, const QTextTableFormat &format, int rows,
                                              const QVector<ReportLayout::Span> &spans)
{
    QTextTable *table = ReportLayout::insertTable(*cursor, rows + 1, 6, format, spans);
    ReportLayout::writeRow(table, 0,
                           {QStringLiteral("Номер"), QStringLiteral("Вид номера"), QStringLiteral("Мест"),
                            QStringLiteral("Состояние"), QStringLiteral("Период проживания"), QStringLiteral("Ф И О")},
                           ReportLayout::textFormat(), columnAlignments);
    return table;
}
