#include "reports/phreportprovider.h"

#include "data/safesqlquery.h"
#include "documents/extendedtextcursor.h"
#include "platform/clock.h"
#include "platform/filedialogs.h"
#include "platform/legacytextfile.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "reports/reportlayout.h"
#include "reports/reportsphfilter.h"

#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QTextTable>

namespace {

struct Inputs
{
    QVector<int> filter;
    QDate from;
    QDate to;
    bool fact = false;
    bool exportFile = false;
};

const QString dateFormat = QStringLiteral("dd.MM.yyyy");

const QVector<Qt::Alignment> columnAlignments{Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignLeft,
                                              Qt::AlignLeft,    Qt::AlignLeft, Qt::AlignHCenter};

// The learners' columns both outputs read: the three name parts, birth date,
// region, organisation, position and room; one row per stay, the stay that
// ends first first.
const QString learnersColumns = QStringLiteral(
    "select ph_person.surname, ph_person.name, ph_person.fname, ph_person.dat, regions.name, orgs.name, "
    "positions.name, rooms.num, ph_person.id, ph_person.adm");
const QString learnersJoins = QStringLiteral(
    " from ph_person_learn left join ph_person on ph_person.id=ph_person_learn.id left join ph_person_work on "
    "ph_person_work.id=ph_person_learn.id left join orgs on orgs.id=ph_person_work.work left join positions on "
    "ph_person_work.position=positions.id left join regions on regions.id=orgs.region left join accommodation on "
    "accommodation.whom=ph_person_learn.id left join rooms on rooms.id=accommodation.room");
const QString learnersOrder = QStringLiteral(
    " and ph_person.name is not null order by ph_person.surname, ph_person.name, ph_person.fname, "
    "accommodation.dat_out ");

// The condition on the streams by the filter: a stream, else a programme, else
// every stream; each starting within the period.
QString streamCondition(const QVector<int> &filter, const QString &streamColumn, const QString &programmeColumn)
{
    if (filter.value(0) > 0)
        return streamColumn + QStringLiteral("=:stream and ");
    if (filter.value(1) > 0)
        return programmeColumn + QStringLiteral("=:prog and ");
    return {};
}

void bindStreams(SafeSqlQuery &query, const Inputs &inputs)
{
    if (inputs.filter.value(0) > 0)
        query.bindValue(QStringLiteral(":stream"), inputs.filter.value(0));
    else if (inputs.filter.value(1) > 0)
        query.bindValue(QStringLiteral(":prog"), inputs.filter.value(1));
    query.bindValue(QStringLiteral(":st"), inputs.from);
    query.bindValue(QStringLiteral(":en"), inputs.to);
}

// Whether the row is the first one of a person who counts; records the person.
bool takePerson(const SafeSqlQuery &query, bool fact, QSet<int> &seen)
{
    const int person = query.value(8).toInt();
    if (seen.contains(person))
        return false;
    if (fact && query.value(9).isNull())
        return false;
    seen.insert(person);
    return true;
}

// Both blanks stay when a part is missing.
QString fullName(const SafeSqlQuery &query)
{
    return query.value(0).toString() + QLatin1Char(' ') + query.value(1).toString() + QLatin1Char(' ')
           + query.value(2).toString();
}

// The streams to print, in a stable order: start date, then id.
QVector<int> chosenStreams(const Inputs &inputs)
{
    SafeSqlQuery query;
    query.prepare(QStringLiteral("select id from streams where ")
                  + streamCondition(inputs.filter, QStringLiteral("id"), QStringLiteral("prog"))
                  + QStringLiteral("start_t >= :st and start_t <= :en order by start_t, id"));
    bindStreams(query, inputs);
    QVector<int> ids;
    if (query.safeExec()) {
        while (query.next())
            ids.append(query.value(0).toInt());
    }
    return ids;
}

QString blockTitle(int stream)
{
    SafeSqlQuery query;
    query.prepare(QStringLiteral(
        "select streams.name, streams.start_t, streams.end_t, learning_progs.name, learning_progs.value from "
        "streams left join learning_progs on learning_progs.id=streams.prog where streams.id=:id"));
    query.bindValue(QStringLiteral(":id"), stream);
    query.safeExec();
    query.next();
    // One substitution: a "%1" inside a name prints as typed.
    return QStringLiteral("Программа: %3 (%4 час.)\nПоток: %0 (%1 - %2)")
        .arg(query.value(0).toString(), query.value(1).toDate().toString(dateFormat),
             query.value(2).toDate().toString(dateFormat), query.value(3).toString(), query.value(4).toString());
}

QVector<QStringList> blockRows(int stream, bool fact, QSet<int> &printed)
{
    SafeSqlQuery query;
    query.setForwardOnly(true);
    query.prepare(learnersColumns + learnersJoins + QStringLiteral(" where ph_person_learn.stream=:stream")
                  + learnersOrder);
    query.bindValue(QStringLiteral(":stream"), stream);
    query.safeExec();
    QVector<QStringList> rows;
    while (query.next()) {
        if (!takePerson(query, fact, printed))
            continue;
        rows.append({QString::number(rows.size() + 1), fullName(query),
                     query.value(3).toDate().toString(dateFormat), query.value(4).toString(),
                     query.value(5).toString(), query.value(6).toString(), query.value(7).toString()});
    }
    return rows;
}

// A CSV field as written, quoted only when it holds ";", a quote or a line break.
QString csvField(const QString &value)
{
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\r'))
        && !value.contains(QLatin1Char('\n')))
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString csvLine(const QStringList &fields)
{
    QString line;
    for (const QString &field : fields)
        line += csvField(field) + QLatin1Char(';');
    return line + QStringLiteral("\r\n");
}

// The export's text, or false when its statement failed (the box was shown).
bool composeExport(const Inputs &inputs, QString &text, QString &failure)
{
    SafeSqlQuery query;
    query.setForwardOnly(true);
    query.prepare(learnersColumns + QStringLiteral(", streams.name, streams.start_t, streams.end_t") + learnersJoins
                  + QStringLiteral(" left join streams on streams.id = ph_person_learn.stream where ")
                  + streamCondition(inputs.filter, QStringLiteral("streams.id"), QStringLiteral("streams.prog"))
                  + QStringLiteral("streams.start_t >= :st and streams.start_t <= :en") + learnersOrder);
    bindStreams(query, inputs);
    if (!query.safeExec()) {
        failure = query.lastError().text();
        return false;
    }
    text = csvLine({QStringLiteral("№ п/п"), QStringLiteral("Ф И О"), QStringLiteral("Дата рождения"),
                    QStringLiteral("Регион"), QStringLiteral("Организация"), QStringLiteral("Должность"),
                    QStringLiteral("Номер"), QStringLiteral("Поток"), QStringLiteral("Начало"),
                    QStringLiteral("Конец")});
    QSet<int> written;
    int number = 1;
    while (query.next()) {
        if (!takePerson(query, inputs.fact, written))
            continue;
        text += csvLine({QString::number(number++), fullName(query),
                         query.value(3).toDate().toString(dateFormat), query.value(4).toString(),
                         query.value(5).toString(), query.value(6).toString(), query.value(7).toString(),
                         query.value(10).toString(), query.value(11).toDate().toString(dateFormat),
                         query.value(12).toDate().toString(dateFormat)});
    }
    return true;
}

} // namespace

PhReportProvider::PhReportProvider() = default;

void PhReportProvider::handle()
{
    runCycle<ReportsPhFilter>(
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
    for (const int stream : chosenStreams({filter, from, to, fact, false})) {
        const QString title = blockTitle(stream);
        const QVector<QStringList> rows = blockRows(stream, fact, printed);
        QTextTable *table = createHeader(&cursor, tableFormat, rows.size(), title);
        for (int i = 0; i < rows.size(); ++i)
            ReportLayout::writeRow(table, i + 1, rows.at(i), format, columnAlignments);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("\n\n"), format);
    }
    return document;
}

void PhReportProvider::makeExport(QVector<int> filter, QDate from, QDate to, bool fact)
{
    const std::unique_ptr<QSettings> settings = Settings::open(Settings::Store::DiviVored);
    const QString folder = settings->value(QStringLiteral("csvExportPath")).toString();
    const QString proposed =
        folder + QLatin1Char('/') + Clock::today().toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(".csv");
    const QString path =
        FileDialogs::saveFileName(nullptr, QStringLiteral("Экспорт в CSV"), proposed, QStringLiteral("*.csv"));
    if (path.isEmpty())
        return;
    settings->setValue(QStringLiteral("csvExportPath"), QFileInfo(path).absolutePath());
    settings->sync();

    QString text;
    QString failure;
    if (!composeExport({filter, from, to, fact, true}, text, failure)) {
        LegacyTextFile::showFailure(path, failure);
        return;
    }
    if (LegacyTextFile::write(path, text))
        Messages::information(nullptr, QStringLiteral("Успех"), QStringLiteral("Данные успешно экспортированы!"));
}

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
