/*
 * Lists the learners of the streams that start within a period, either as a printed document or as
 * a CSV file. The document goes stream by stream, with a title and a table for each; the file
 * reads all chosen streams with one statement. Both share the columns, joins and order of that
 * data, and both reduce a person's several rows to the first through a set of ids that must live
 * for the whole output. The file's text is composed completely in memory before anything is
 * written, so a failed statement or a refused value ends the export before the file is touched.
 */
#include "reports/phreportprovider.h"

#include "data/safesqlquery.h"
#include "documents/extendedtextcursor.h"
#include "documents/reportlayout.h"
#include "platform/clock.h"
#include "platform/filedialogs.h"
#include "platform/legacytextfile.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "reports/reportsphfilter.h"

#include <QFileInfo>
#include <QSet>
#include <QTextTable>

#include <optional>

namespace {

struct Inputs
{
    // Position 0 is a stream's id, position 1 a programme's id; zero, a negative number or a
    // missing position means not chosen.
    QVector<int> filter;
    QDate from;
    QDate to;
    // Keeps only the persons whose adm column is filled.
    bool fact = false;
    // Chooses between the two outputs: the file when true, the document when false.
    bool exportFile = false;
};

const QString dateFormat = QStringLiteral("dd.MM.yyyy");

// One for each of the seven columns of the printed table, used for its heading and its rows alike.
const QVector<Qt::Alignment> columnAlignments{Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignLeft,
                                              Qt::AlignLeft,    Qt::AlignLeft, Qt::AlignHCenter};

// The learners' columns both outputs read: the three name parts, birth date,
// region, organisation, position and room; one row per stay, the stay that
// ends first first.
const QString learnersColumns = QStringLiteral(
    "select ph_person.surname, ph_person.name, ph_person.fname, ph_person.dat, regions.name, orgs.name, "
    "positions.name, rooms.num, ph_person.id, ph_person.adm");
// Their columns, in their order; the file's statement adds the stream's three.
enum LearnerColumn {
    // Values are read by position, so a column added to learnersColumns needs its entry at the
    // same place here, before the stream's three.
    Surname,
    Name,
    SecondName,
    BirthDate,
    RegionName,
    OrgName,
    PositionName,
    RoomNumber,
    PersonId,
    RegistrarId,
    FileStreamName,
    FileStreamStart,
    FileStreamEnd
};
// Left joins keep a learner who has no workplace, region or room; those cells are then empty. A
// learner with several stays comes in several rows, which takePerson reduces to one.
const QString learnersJoins = QStringLiteral(
    " from ph_person_learn left join ph_person on ph_person.id=ph_person_learn.id left join ph_person_work on "
    "ph_person_work.id=ph_person_learn.id left join orgs on orgs.id=ph_person_work.work left join positions on "
    "ph_person_work.position=positions.id left join regions on regions.id=orgs.region left join accommodation on "
    "accommodation.whom=ph_person_learn.id left join rooms on rooms.id=accommodation.room");
// Starts with "and", so it can only follow a condition. As the first row of a person is the one
// kept, the order by dat_out decides which stay's room is shown: of stays ending on 3 and 20 May,
// the one of 3 May.
const QString learnersOrder = QStringLiteral(
    " and ph_person.name is not null order by ph_person.surname, ph_person.name, ph_person.fname, "
    "accommodation.dat_out ");

// The condition on the streams by the filter: a stream, else a programme, else
// every stream; each starting within the period.
QString streamCondition(const QVector<int> &filter, const QString &streamColumn, const QString &programmeColumn)
{
    // A stream wins over a programme chosen with it. The text ends in "and " because the callers
    // put the period's condition straight after it; value() gives 0 for a missing position, so a
    // short filter is fine.
    if (filter.value(0) > 0)
        return streamColumn + QStringLiteral("=:stream and ");
    if (filter.value(1) > 0)
        return programmeColumn + QStringLiteral("=:prog and ");
    return {};
}

// Must take the same branch as streamCondition, so that each placeholder in the text has its value
// and no value is left over. A filter of {0, 4} gives "prog=:prog and " there and ":prog" = 4
// here.
QVariantMap streamValues(const QVector<int> &filter, const QDate &from, const QDate &to)
{
    QVariantMap values{{QStringLiteral(":st"), from}, {QStringLiteral(":en"), to}};
    if (filter.value(0) > 0)
        values.insert(QStringLiteral(":stream"), filter.value(0));
    else if (filter.value(1) > 0)
        values.insert(QStringLiteral(":prog"), filter.value(1));
    return values;
}

bool run(SafeSqlQuery &query, const QPair<QString, QVariantMap> &statement)
{
    return query.execute(statement.first, statement.second);
}

// The statements in the order a list runs them: the streams, then a stream's
// title and learners; or, for the file, the learners of every chosen stream.
enum Statement { StreamList, Title, Learners, FileLearners };

// The order by start date decides in which block a person of several streams is printed, as the
// first block takes the person.
QString streamsStatement(const QVector<int> &filter)
{
    return QStringLiteral("select id from streams where ")
           + streamCondition(filter, QStringLiteral("id"), QStringLiteral("prog"))
           + QStringLiteral("start_t >= :st and start_t <= :en order by start_t, id");
}

// The left join keeps the title of a stream that has no programme; the programme's name and hours
// are then empty.
const QString titleStatement = QStringLiteral(
    "select streams.name, streams.start_t, streams.end_t, learning_progs.name, learning_progs.value from "
    "streams left join learning_progs on learning_progs.id=streams.prog where streams.id=:id");
enum TitleColumn { StreamName, StreamStart, StreamEnd, ProgrammeName, ProgrammeHours };

QString learnersStatement()
{
    return learnersColumns + learnersJoins + QStringLiteral(" where ph_person_learn.stream=:stream") + learnersOrder;
}

QString exportStatement(const QVector<int> &filter)
{
    // The streams join must stand after the shared joins, as it refers to ph_person_learn, and
    // before "where". The column names carry their table here because several joined tables have
    // an id.
    return learnersColumns + QStringLiteral(", streams.name, streams.start_t, streams.end_t") + learnersJoins
           + QStringLiteral(" left join streams on streams.id = ph_person_learn.stream where ")
           + streamCondition(filter, QStringLiteral("streams.id"), QStringLiteral("streams.prog"))
           + QStringLiteral("streams.start_t >= :st and streams.start_t <= :en") + learnersOrder;
}

// Whether the row is the first one of a person who counts; records the person.
bool takePerson(const SafeSqlQuery &query, bool fact, QSet<int> &seen)
{
    // Looks the person up by id, not by the previous row: namesakes are sorted together by
    // dat_out, so their rows can alternate.
    const int person = query.value(PersonId).toInt();
    if (seen.contains(person))
        return false;
    // adm belongs to the person and not to the stay, so a person dropped here is dropped on each
    // further row too and need not be recorded.
    if (fact && query.value(RegistrarId).isNull())
        return false;
    seen.insert(person);
    return true;
}

// Both blanks stay when a part is missing.
QString fullName(const SafeSqlQuery &query)
{
    return query.value(Surname).toString() + QLatin1Char(' ') + query.value(Name).toString() + QLatin1Char(' ')
           + query.value(SecondName).toString();
}

// The streams to print, in a stable order: start date, then id.
QVector<int> chosenStreams(const Inputs &inputs)
{
    SafeSqlQuery query;
    QVector<int> ids;
    // Only the first statement is taken from the list, so the stream passed for the others is a
    // mere -1. When it fails, the list stays empty and the document has a heading without blocks.
    if (run(query, PhReportProvider::statements(inputs.filter, inputs.from, inputs.to, -1).at(StreamList))) {
        while (query.next())
            ids.append(query.value(0).toInt());
    }
    return ids;
}

QString blockTitle(int stream)
{
    SafeSqlQuery query;
    run(query, {titleStatement, {{QStringLiteral(":id"), stream}}});
    // The query stands before its first row until next() is called.
    query.next();
    // One substitution: a "%1" inside a name prints as typed.
    return QStringLiteral("Программа: %3 (%4 час.)\nПоток: %0 (%1 - %2)")
        .arg(query.value(StreamName).toString(), query.value(StreamStart).toDate().toString(dateFormat),
             query.value(StreamEnd).toDate().toString(dateFormat), query.value(ProgrammeName).toString(),
             query.value(ProgrammeHours).toString());
}

// Reads one stream's rows as texts in the order of the table's columns. The set is the caller's
// and is extended here, so the streams must be read in the order they are printed.
QVector<QStringList> blockRows(int stream, bool fact, QSet<int> &printed)
{
    SafeSqlQuery query;
    // Set before the statement runs, as Qt asks; the rows are read once from first to last, so no
    // result needs to be kept for going back.
    query.setForwardOnly(true);
    run(query, {learnersStatement(), {{QStringLiteral(":stream"), stream}}});
    QVector<QStringList> rows;
    while (query.next()) {
        if (!takePerson(query, fact, printed))
            continue;
        // Numbered by the rows kept, so skipped rows leave no gap and each stream starts again at
        // 1.
        rows.append({QString::number(rows.size() + 1), fullName(query),
                     query.value(BirthDate).toDate().toString(dateFormat), query.value(RegionName).toString(),
                     query.value(OrgName).toString(), query.value(PositionName).toString(),
                     query.value(RoomNumber).toString()});
    }
    return rows;
}

// A CSV field as written, quoted only when it holds ";", a quote or a line break.
QString csvField(const QString &value)
{
    // These are the characters that would end a field or a line early. Other values are passed
    // through unchanged.
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\r'))
        && !value.contains(QLatin1Char('\n')))
        return value;
    QString quoted = value;
    // Inner quotes are doubled before the outer ones are added, or the outer ones would be doubled
    // as well: a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Every field is followed by ";", the last one too, so the fields 1 and A give "1;A;" and a line
// break. The heading and the rows both go through here and keep the same number of separators.
QString csvLine(const QStringList &fields)
{
    QString line;
    for (const QString &field : fields)
        line += csvField(field) + QLatin1Char(';');
    return line + QStringLiteral("\r\n");
}

// The first of the row's values that the file cannot carry: the name parts,
// then the columns of the file (a quoted field may hold ";" and line breaks).
std::optional<LegacyTextFile::Refusal> refusalOf(const SafeSqlQuery &query)
{
    // Only values that come as free text are tested; the row number and the dates are formatted
    // here from digits and dots. The second part of each pair is the field's name shown to the
    // user.
    static const QVector<QPair<LearnerColumn, QString>> checked{
        {Surname, QStringLiteral("Фамилия")},
        {Name, QStringLiteral("Имя")},
        {SecondName, QStringLiteral("Отчество")},
        {RegionName, QStringLiteral("Регион")},
        {OrgName, QStringLiteral("Организация")},
        {PositionName, QStringLiteral("Должность")},
        {RoomNumber, QStringLiteral("Номер")},
        {FileStreamName, QStringLiteral("Поток")}};
    for (const auto &[column, field] : checked) {
        const QString problem = LegacyTextFile::problemOf(query.value(column).toString());
        // An empty problem means the value can be written. simplified() removes the double blank
        // that fullName leaves for a missing name part, so the message reads cleanly.
        if (!problem.isEmpty())
            return LegacyTextFile::Refusal{field, QStringLiteral("слушателя «%1»").arg(fullName(query).simplified()),
                                           problem};
    }
    return std::nullopt;
}

// The export's text, or false when its statement failed (the box was shown). A
// value the file cannot carry stops it with the refusal.
bool composeExport(const Inputs &inputs, QString &text, std::optional<LegacyTextFile::Refusal> &refusal)
{
    SafeSqlQuery query;
    query.setForwardOnly(true);
    // The title and learners statements are not used for the file, hence the stream of -1.
    if (!run(query, PhReportProvider::statements(inputs.filter, inputs.from, inputs.to, -1).at(FileLearners)))
        return false;
    text = csvLine({QStringLiteral("№ п/п"), QStringLiteral("Ф И О"), QStringLiteral("Дата рождения"),
                    QStringLiteral("Регион"), QStringLiteral("Организация"), QStringLiteral("Должность"),
                    QStringLiteral("Номер"), QStringLiteral("Поток"), QStringLiteral("Начало"),
                    QStringLiteral("Конец")});
    QSet<int> written;
    // Runs on through all streams, unlike the document, where each block has its own numbers.
    int number = 1;
    while (query.next()) {
        if (!takePerson(query, inputs.fact, written))
            continue;
        // Tested after takePerson, so a value in a row that would not be written can't stop the
        // export.
        refusal = refusalOf(query);
        // Returns true because the statement itself succeeded. The text is incomplete at this
        // point, so the caller must look at the refusal before using it.
        if (refusal)
            return true;
        text += csvLine({QString::number(number++), fullName(query),
                         query.value(BirthDate).toDate().toString(dateFormat), query.value(RegionName).toString(),
                         query.value(OrgName).toString(), query.value(PositionName).toString(),
                         query.value(RoomNumber).toString(), query.value(FileStreamName).toString(),
                         query.value(FileStreamStart).toDate().toString(dateFormat),
                         query.value(FileStreamEnd).toDate().toString(dateFormat)});
    }
    return true;
}

} // namespace

PhReportProvider::PhReportProvider() = default;

// One filter window serves both outputs, and its export flag picks the branch. The export saves
// its own file and returns null, as there is no document to show.
void PhReportProvider::handle()
{
    runCycle<ReportsPhFilter>(
        QStringLiteral("Списки слушателей"),
        [](const ReportsPhFilter &filter) {
            const QPair<QDate, QDate> period = filter.getPeriod();
            return Inputs{filter.filterResult(), period.first, period.second, filter.isFact(), filter.isExport()};
        },
        [](const Inputs &inputs) -> std::unique_ptr<QTextDocument> {
            if (!inputs.exportFile)
                return makeReport(inputs.filter, inputs.from, inputs.to, inputs.fact);
            makeExport(inputs.filter, inputs.from, inputs.to, inputs.fact);
            return nullptr;
        },
        ReportLayout::page(QPageLayout::Landscape, QMarginsF(8, 10, 8, 10)));
}

std::unique_ptr<QTextDocument> PhReportProvider::makeReport(QVector<int> filter, QDate from, QDate to, bool fact)
{
    auto document = ReportLayout::newDocument();
    ExtendedTextCursor cursor(document.get());
    const QTextCharFormat format = ReportLayout::textFormat();
    ReportLayout::insertPageHead(cursor, format, ReportLayout::unitName(),
                                 {{QStringLiteral("\n\nСПИСОК СЛУШАТЕЛЕЙ"), QFont::Bold}});
    cursor.insertText(QStringLiteral("\n\n"), format);

    const QTextTableFormat tableFormat = ReportLayout::dataTableFormat({2.4, 19.1, 6.2, 16, 27.7, 25, 3.6}, 5);
    QSet<int> printed; // a person is listed once, in the first block that holds him
    // The set above is shared by all blocks, so a person in two chosen streams appears under the
    // one that starts earlier.
    for (const int stream : chosenStreams({filter, from, to, fact, false})) {
        const QString title = blockTitle(stream);
        // The rows are read before the table is made, because its size must be known by then. A
        // stream whose learners were all printed earlier still gets its title and a table with the
        // heading alone.
        const QVector<QStringList> rows = blockRows(stream, fact, printed);
        QTextTable *table = createHeader(&cursor, tableFormat, rows.size(), title);
        // Row 0 is the heading, so the row at index i goes to table row i + 1.
        for (int i = 0; i < rows.size(); ++i)
            ReportLayout::writeRow(table, i + 1, rows.at(i), format, columnAlignments);
        // Leaves the table just filled; the next block's title must come below it.
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("\n\n"), format);
    }
    return document;
}

void PhReportProvider::makeExport(QVector<int> filter, QDate from, QDate to, bool fact)
{
    const std::unique_ptr<QSettings> settings = Settings::open(Settings::Store::DiviVored);
    const QString folder = settings->value(QStringLiteral("csvExportPath")).toString();
    // Proposes the folder of the last export and today's date as the name, such as 05-03-2024.csv.
    const QString proposed =
        FileDialogs::proposal(folder, Clock::today().toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(".csv"));
    const QString path =
        FileDialogs::saveFileName(nullptr, QStringLiteral("Экспорт в CSV"), proposed, QStringLiteral("*.csv"));
    // An empty path means the user cancelled; the remembered folder stays as it was.
    if (path.isEmpty())
        return;
    // Stored as soon as the folder is chosen, so it is remembered even when the export then fails
    // or is refused.
    settings->setValue(QStringLiteral("csvExportPath"), QFileInfo(path).absolutePath());
    settings->sync();

    // A failed statement has shown its box; no file was touched.
    QString text;
    std::optional<LegacyTextFile::Refusal> refusal;
    if (!composeExport({filter, from, to, fact, true}, text, refusal))
        return;
    // Must come before the write: after a refusal the text holds only the rows before the refused
    // one.
    if (refusal) {
        LegacyTextFile::showRefusal(path, *refusal);
        return;
    }
    // The success message depends on the write's result, not on the text having been composed.
    if (LegacyTextFile::write(path, text))
        Messages::information(nullptr, QStringLiteral("Успех"), QStringLiteral("Данные успешно экспортированы!"));
}

QVector<QPair<QString, QVariantMap>> PhReportProvider::statements(const QVector<int> &filter, const QDate &from,
                                                                  const QDate &to, int stream)
{
    const QVariantMap streams = streamValues(filter, from, to);
    // The order must match the Statement enum, because chosenStreams and composeExport pick their
    // statement by that index.
    return {{streamsStatement(filter), streams},
            {titleStatement, {{QStringLiteral(":id"), stream}}},
            {learnersStatement(), {{QStringLiteral(":stream"), stream}}},
            {exportStatement(filter), streams}};
}

// Writes the stream's title and, under it, a table with its heading filled in. The count passed is
// that of the learners; the heading's row is added here, so 12 learners give 13 rows.
QTextTable *PhReportProvider::createHeader(ExtendedTextCursor *cursor, const QTextTableFormat &format, int rows,
                                           const QString &title)
{
    const QTextCharFormat format9 = ReportLayout::textFormat();
    cursor->insertText(title, format9);
    QTextTable *table = ReportLayout::insertTable(*cursor, rows + 1, 7, format);
    ReportLayout::writeRow(table, 0,
                           {QStringLiteral("№ п/п"), QStringLiteral("Ф И О"), QStringLiteral("Дата рождения"),
                            QStringLiteral("Регион"), QStringLiteral("Организация"), QStringLiteral("Должность"),
                            QStringLiteral("Номер")},
                           format9, columnAlignments);
    return table;
}
