/*
 * Builds a person's registration card and consent form as one rich-text document and hands it to
 * the preview. build() creates the document, a cursor, a character format, a query and a money
 * reader, then passes them through the part writers from top to bottom. The writers share that
 * state: each goes on where the cursor stands and with the font left by the one before, and each
 * run of the query drops the previous statement's rows. A writer must therefore take its values
 * before the next run and hand the format back in normal weight. A refusal by the money reader
 * cancels the whole document.
 */
#include "card/registrationcard.h"

#include "data/moneyfigures.h"
#include "data/safesqlquery.h"
#include "documents/documenttext.h"
#include "documents/extendedtextcursor.h"
#include "documents/reportlayout.h"
#include "login/loginstatemanager.h"
#include "platform/clock.h"

#include <QTextTable>

namespace {

// The left joins keep the person's row when work, training, organization or position is missing;
// those columns then come back null and print empty. PersonColumn counts from 0 in select order,
// so orgs.name, the seventh column, is read as 6, and a column put in the middle needs its
// enumerator at the same place.
const QString personStatement = QStringLiteral(
    "select concat(surname, ' ', ph_person.name, ' ', fname), dat, orgs.code, positions.name, "
    "learning_progs.name, learning_progs.value, orgs.name from ph_person\n"
    "left join ph_person_work on ph_person_work.id=ph_person.id\n"
    "left join ph_person_learn on ph_person.id=ph_person_learn.id\n"
    "left join orgs on orgs.id=ph_person_work.work\n"
    "left join positions on positions.id=ph_person_work.position\n"
    "left join streams on streams.id=ph_person_learn.stream\n"
    "left join learning_progs on learning_progs.id=streams.prog\n"
    "where ph_person.id = :id\n");
// The columns of each statement, in its order.
enum PersonColumn { PersonName, BirthDate, OrgCode, PositionName, ProgrammeName, ProgrammeHours, OrgName };
// Ordered by arrival; the accommodation id settles two stays with the same dat_in, so that
// repeated prints list them alike. A stay whose room or rate is missing still gets its row through
// the left joins.
const QString staysStatement = QStringLiteral(
    "select dat_in,dat_out,rooms.num, rates.size, rates.cost from accommodation "
    "left join rooms on rooms.id=accommodation.room left join rates on rates.id=accommodation.rate "
    "where whom=:id order by dat_in, accommodation.id");
enum StayColumn { StayFrom, StayTo, StayRoom, StayPlaces, StayCost };
// Starts from the person, not from users, so a person whose adm matches no user still gives a row,
// with a null name.
const QString registrarStatement = QStringLiteral(
    "select users.fio from ph_person left join users on ph_person.adm = users.id where ph_person.id = :id");
enum RegistrarColumn { RegistrarName };
// The name is joined with a space on both sides of the first name. shortName() relies on this: an
// empty patronymic still leaves a third, empty part after splitting.
const QString passportStatement = QStringLiteral(
    "select concat(surname, ' ', name, ' ', fname), seria, num, ph_person_passport.dat, who, address, phone "
    "from ph_person\n"
    "left join ph_person_passport on ph_person_passport.id=ph_person.id\n"
    "where ph_person.id = :id\n");
enum PassportColumn {
    PassportName,
    PassportSeries,
    PassportNumber,
    PassportDate,
    PassportIssuer,
    PassportAddress,
    PassportPhone
};

const QString cardAddress =
    QStringLiteral("\nобучающегося (проживающего) по адресу: 617402, г. Тарлинск, ул. Вардина, д.5");
const QString acknowledgement = QStringLiteral(
    "\n\nЭлектронный пропуск получен. С вводным инструктажем, инструкцией по соблюдению правил пожарной "
    "безопасности, с правилами проживания и прейскурантом стоимости проживания в общежитии Академии, публичной "
    "офертой на оказание услуг временного проживания в общежитии (найма)\n\n");
// %1 takes the registrar's name between the slashes; an empty name prints as "//".
const QString disclaimer = QStringLiteral(
    " __________________________ /%1/\n\nРуководство не несет ответственности за ценные вещи, а также гостевые "
    "вещи, оставленные в номерах или в общественных местах. Для хранения ценных вещей предоставляются ячейки в "
    "сейфе.\n\n");
const QString consentTitle =
    QStringLiteral("СОГЛАСИЕ\nна обработку персональных данных гражданина, проживающего в общежитии\n\n");
const QString consentText = QStringLiteral(
    "в соответствии с требованиями ст. 9 Федерального закона от 27.07.2006 № 152-ФЗ «О персональных данных», "
    "с целью прохождения обучения (проживания) в Федеральном государственном бюджетном образовательном "
    "учреждении дополнительного профессионального образования «Академия Торвель» (г. Тарлинск, ул. "
    "Кестринская, д. 48) (далее – Академия) даю согласие Академии на обработку следующих моих персональных "
    "данных: фамилия, имя, отчество, год, месяц, день рождения, место рождения, пол, адрес регистрации (места "
    "проживания), вид, серия, номер документа, удостоверяющего личность, СНИЛС, наименование органа, выдавшего "
    "его, дата выдачи, контактный телефон, сведения об образовании (наименование образовательного учреждения, "
    "сведения о документах, подтверждающие образование: наименование, номер, дата выдачи, специальность), "
    "телефон, фото/видеоизображение (фотография, видеозапись) для реализации уставных задач Академии.");
const QStringList consentParagraphs = {
    QStringLiteral("Перечень действий с персональными данными, на совершение которых дается согласие: обработка "
                   "персональных данных, включая сбор, систематизацию, накопление, хранение, уточнение, "
                   "использование, передачу, блокирование, уничтожение.\n"),
    QStringLiteral("Даю согласие на передачу моих персональных данных: фамилия, имя, отчество, год, месяц, день "
                   "рождения, пол, сведения об образовании (наименование образовательного учреждения, сведения о "
                   "документах, подтверждающие образование: наименование, номер, дата выдачи, специальность) в "
                   "Федеральную информационную систему «Федеральный реестр сведений о документах об образовании "
                   "и (или) о квалификации, документах об образовании» с целью исполнения Академией Федерального "
                   "закона «Об образовании в Российской Федерации».\n"),
    QStringLiteral("Согласие действует в течение пяти лет.\n"),
    QStringLiteral("Настоящее согласие может быть отозвано мной в письменной форме в порядке, установленном ч. 2 "
                   "ст. 9 Федерального закона от 27.07.2006 № 152-ФЗ «О персональных данных».\n"),
};

// Each change of size sets the whole font, which leaves it normal and upright.
void setSize(QTextCharFormat &format, int pointSize)
{
    // Weight and slant have to be set after this call, since they do not outlive it.
    format.setFont(DocumentText::font(pointSize));
}

QString dateText(const QVariant &value, const QString &pattern)
{
    // A null or unreadable value becomes an invalid moment, whose text is empty, so a missing date
    // prints as a blank. With "dd.MM.yyyy", 5 March 1990 prints as 05.03.1990.
    return value.toDateTime().toString(pattern);
}

// One statement for the person; a failure has shown the "SQL error" box and
// leaves the query without a row, so its values print empty.
void run(SafeSqlQuery &query, const QString &statement, int personId, bool firstRow)
{
    // Preparing anew lets one query object serve all the statements, but the row read before is
    // gone from here on.
    query.prepare(statement);
    query.bindValue(QStringLiteral(":id"), personId);
    // With firstRow the query is left on its first record, ready for column(). Without it the
    // query stays before the first record, for a caller that loops with next().
    if (query.safeExec() && firstRow)
        query.next();
}

QString column(const SafeSqlQuery &query, int index)
{
    // isValid() holds only while the query stands on a record, so a failed statement and one
    // without rows both end in an empty text here.
    return query.isValid() ? query.value(index).toString() : QString();
}

// Same guard as column(), but keeps the variant, which dateText() needs to turn into a moment.
QVariant columnValue(const SafeSqlQuery &query, int index)
{
    return query.isValid() ? query.value(index) : QVariant();
}

// The label-and-value tables, without a frame, as wide as their text.
QTextTableFormat labelsTableFormat()
{
    return ReportLayout::plainTableFormat({}, ReportLayout::Width::Natural, ReportLayout::Cells::Packed);
}

// Fills a two-column table row by row: the label, then the value.
void fillRows(ExtendedTextCursor &cursor, const QList<QPair<QString, QString>> &rows, QTextCharFormat &format,
              bool firstValueBold = false)
{
    // Expects the cursor in the table's first cell, where inserting the table leaves it, and at
    // least as many table rows as pairs. NextCell steps from label to value and from a value to
    // the label of the next row. After the last cell of the table it does not move, so callers
    // leave the table with End.
    for (int row = 0; row < rows.size(); ++row) {
        cursor.insertText(rows.at(row).first, format);
        cursor.movePosition(QTextCursor::NextCell);
        // Only the value of row 0 can be bold; on the card that is the person's full name. The
        // weight goes back to normal after each value, because the next label and the caller use
        // the same format object.
        format.setFontWeight(firstValueBold && row == 0 ? QFont::Bold : QFont::Normal);
        cursor.insertText(rows.at(row).second, format);
        format.setFontWeight(QFont::Normal);
        cursor.movePosition(QTextCursor::NextCell);
    }
}

void writeHeader(ExtendedTextCursor &cursor, QTextCharFormat &format)
{
    QTextTable *table = cursor.insertTable(2, 2, ReportLayout::plainTableFormat({80, 20}));
    // Joins both cells of the second row, so the title is centred across the full width. The cell
    // walk below thus has three stops: organization name, print time, title.
    table->mergeCells(1, 0, 1, 2);

    // The size comes first and the italic second; in the other order the new font would wipe out
    // the italic.
    setSize(format, 9);
    format.setFontItalic(true);
    cursor.insertAligned(LoginStateManager::instance()->getOrganizationInfo().getName(), format, Qt::AlignLeft);
    cursor.movePosition(QTextCursor::NextCell);
    cursor.insertAligned(Clock::now().toString(QStringLiteral("dd.MM.yyyy hh:mm")), format, Qt::AlignRight);
    cursor.movePosition(QTextCursor::NextCell);

    // This new font ends the italic of the top line. The change to size 10 below ends the bold in
    // the same way, and the parts after the header go on with that plain size 10.
    setSize(format, 11);
    format.setFontWeight(QFont::Bold);
    cursor.insertAligned(QStringLiteral("\n\nКАРТА РЕГИСТРАЦИИ"), format, Qt::AlignHCenter);
    setSize(format, 10);
    cursor.insertAligned(cardAddress, format, Qt::AlignHCenter);
    cursor.movePosition(QTextCursor::End);
}

void writePerson(ExtendedTextCursor &cursor, QTextCharFormat &format, SafeSqlQuery &query, int personId)
{
    run(query, personStatement, personId, true);
    const QString programme = column(query, ProgrammeName);
    // Without a programme the whole text stays empty, instead of leaving a lone " |  ч.". A
    // programme "Логистика" of 72 hours prints as "Логистика | 72 ч.".
    const QString programmeText = programme.isEmpty()
        ? QString()
        : programme + QStringLiteral(" | ") + column(query, ProgrammeHours) + QStringLiteral(" ч.");

    cursor.insertText(QStringLiteral("\n\n"));
    cursor.insertTable(6, 2, labelsTableFormat());
    fillRows(cursor,
             {{QStringLiteral("Фамилия Имя Отчество： "), column(query, PersonName)},
              {QStringLiteral("Дата рождения： "),
               dateText(columnValue(query, BirthDate), QStringLiteral("dd.MM.yyyy"))},
              {QStringLiteral("Наименование организации： "), column(query, OrgName)},
              {QStringLiteral("Код организации： "), column(query, OrgCode)},
              {QStringLiteral("Должность： "), column(query, PositionName)},
              {QStringLiteral("Программа обучения: "), programmeText}},
             format, true);
    // Leaves the table; text inserted without this step would land in its last cell.
    cursor.movePosition(QTextCursor::End);
}

// One row of the stays table as printed.
QStringList stayCells(const SafeSqlQuery &query, MoneyFigures &figures)
{
    // Reads the query without the isValid() guard, so it may be called only while the query stands
    // on a stay. A stay with no departure moment gets an empty second cell.
    return {dateText(query.value(StayFrom), QStringLiteral("dd.MM.yyyy hh:mm")),
            dateText(query.value(StayTo), QStringLiteral("dd.MM.yyyy hh:mm")), query.value(StayRoom).toString(),
            query.value(StayPlaces).toString(),
            Money::format(figures.read(query.value(StayCost))) + QStringLiteral(" (руб.)")};
}

void writeStays(ExtendedTextCursor &cursor, QTextCharFormat &format, SafeSqlQuery &query, int personId,
                MoneyFigures &figures)
{
    const QVector<Qt::Alignment> alignments{Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft,
                                            Qt::AlignRight};
    // The headings are row 0 of the same list, so the table has at least one row even for a person
    // without stays. The alignments go by column: four to the left, the tariff to the right.
    QVector<ReportLayout::TextRow> rows{{{QStringLiteral("с"), QStringLiteral("по"), QStringLiteral("Номер"),
                                          QStringLiteral("Мест"), QStringLiteral("Тариф, за 1 сутки")},
                                         alignments,
                                         {}}};
    // Has to be applied to the query before the statement below is prepared and run.
    MoneyFigures::asText(query);
    // Passes false because the loop's own next() fetches the first stay; with true the earliest
    // stay would be skipped. After a failed statement next() returns false at once and only the
    // headings remain.
    run(query, staysStatement, personId, false);
    while (query.next())
        rows.append({stayCells(query, figures), alignments, {}});

    cursor.insertText(QStringLiteral("Зарегистрирован: "), format);
    const QTextTableFormat stays =
        ReportLayout::plainTableFormat({}, ReportLayout::Width::Full, ReportLayout::Cells::Packed);
    // The table is made after the fetch, since its height is the number of collected rows: two
    // stays give three rows with the headings.
    QTextTable *table = ReportLayout::insertTable(cursor, rows.size(), 5, stays);
    ReportLayout::writeRows(table, 0, rows, format);
    cursor.movePosition(QTextCursor::End);
}

void writeAcknowledgement(ExtendedTextCursor &cursor, QTextCharFormat &format, SafeSqlQuery &query, int personId)
{
    // The name is copied to a string before the text is written, so the query is free for the
    // consent's statement.
    run(query, registrarStatement, personId, true);
    const QString registrar = RegistrationCard::responsibleName(column(query, RegistrarName));

    cursor.insertAligned(acknowledgement, format, Qt::AlignJustify);
    format.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("ознакомлен \t√"), format);
    format.setFontWeight(QFont::Normal);
    cursor.insertText(QStringLiteral("_______________________ \t«____» _______________ 20___г.\n\n"), format);
    format.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("Подпись ответственного за регистрацию"), format);
    format.setFontWeight(QFont::Normal);
    cursor.insertText(disclaimer.arg(registrar), format);
}

void writeConsent(ExtendedTextCursor &cursor, QTextCharFormat &format, SafeSqlQuery &query, int personId)
{
    cursor.insertAligned(consentTitle, format, Qt::AlignHCenter);

    // The query has to stay on this row to the end of the function: the phone is read from it in
    // the last line.
    run(query, passportStatement, personId, true);
    const QString fullName = column(query, PassportName);
    // The labels are fixed text, so a person without a passport still gets "серия", "номер" and
    // "Дата выдачи" with blanks after them.
    const QString passport = QStringLiteral("серия ") + column(query, PassportSeries) + QStringLiteral("   номер ")
        + column(query, PassportNumber) + QStringLiteral("   Дата выдачи ")
        + dateText(columnValue(query, PassportDate), QStringLiteral("dd.MM.yyyy"));
    cursor.insertTable(5, 2, labelsTableFormat());
    fillRows(cursor,
             {{QStringLiteral("Я,  "), fullName},
              {QStringLiteral("Паспорт:  "), passport},
              {QStringLiteral("Выдан:  "), column(query, PassportIssuer)},
              {QStringLiteral("Адрес:  "), column(query, PassportAddress)}},
             format);
    cursor.movePosition(QTextCursor::End);
    cursor.insertAligned(consentText, format, Qt::AlignJustify);

    QTextBlockFormat paragraph;
    paragraph.setAlignment(Qt::AlignJustify);
    // Each consent paragraph ends in a line break, and the block it opens inherits this format, so
    // one insertBlock() indents them all.
    paragraph.setTextIndent(30);
    cursor.insertBlock(paragraph, format);
    for (const QString &text : consentParagraphs)
        cursor.insertText(text, format);

    // Takes the indent back; the signature line would otherwise inherit the 30.
    paragraph.setTextIndent(0);
    cursor.insertBlock(paragraph, format);
    cursor.insertText(QStringLiteral("\n«____» _______________ 20___г.\t√_________________________ /%1/")
                          .arg(RegistrationCard::shortName(fullName)),
                      format);
    cursor.insertText(QStringLiteral("\n\n\nКонтактный телефон: ") + column(query, PassportPhone), format);
}

} // namespace

RegistrationCard::RegistrationCard(QObject *parent)
    : Report(parent)
{
}

void RegistrationCard::setTarget(int personId)
{
    target = personId;
}

void RegistrationCard::handle()
{
    // Uses the id given to setTarget(), or 0 if it was not called. A null document means the build
    // was cancelled, and no preview opens.
    const std::unique_ptr<QTextDocument> document = build(target);
    if (document)
        preview(*document, page());
}

std::unique_ptr<QTextDocument> RegistrationCard::build(int personId)
{
    auto document = std::make_unique<QTextDocument>();
    ExtendedTextCursor cursor(document.get());
    QTextCharFormat format;
    SafeSqlQuery query;
    MoneyFigures figures;

    writeHeader(cursor, format);
    writePerson(cursor, format, query, personId);
    writeStays(cursor, format, query, personId, figures);
    // Checked right after the stays, the one part that reads money. Returning null here keeps a
    // card with refused figures from the preview and spares the remaining queries.
    if (figures.refused(QStringLiteral("Регистрационная карта")))
        return nullptr;
    writeAcknowledgement(cursor, format, query, personId);
    writeConsent(cursor, format, query, personId);
    return document;
}

PrintPreview::Page RegistrationCard::page()
{
    return PrintPreview::Page(QPageLayout::Portrait, QMarginsF(15, 10, 15, 10), QPrinter::ScreenResolution);
}

QString RegistrationCard::responsibleName(const QString &fullName)
{
    // The closing dot is the sign that the name is written with initials; a name without it, such
    // as "Петрова Анна", is returned unchanged.
    if (fullName.isEmpty() || !fullName.endsWith(QLatin1Char('.')))
        return fullName;
    const QStringList parts = fullName.split(QLatin1Char(' '));
    // A single word ending in a dot has nothing to swap with; this also keeps at(1) in range.
    if (parts.size() < 2)
        return fullName;
    return parts.at(1) + QLatin1Char(' ') + parts.at(0);
}

QString RegistrationCard::shortName(const QString &fullName)
{
    const QStringList parts = fullName.split(QLatin1Char(' '));
    // Fewer than three parts are returned as they are, so "Иванов Иван" is not shortened.
    // Splitting keeps empty parts, so "Иванов Иван " with its closing space counts as three and
    // gives "И. Иванов".
    if (parts.size() <= 2)
        return fullName;
    QString initials;
    for (int part = 1; part <= 2; ++part) {
        // An empty part has no first letter to read; at(0) on it would be out of range.
        if (!parts.at(part).isEmpty())
            initials += parts.at(part).at(0) + QLatin1Char('.');
    }
    // With no initials the surname stands alone, without a leading space.
    return initials.isEmpty() ? parts.first() : initials + QLatin1Char(' ') + parts.first();
}
