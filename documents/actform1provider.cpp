/*
 * Reads one receipt with its people and item from the database, then lays out two copies of an act
 * in one text document and hands it to the preview. The target has to be set before handling,
 * since both ids start at 0. The form fixed at construction is the one switch: it chooses the
 * article cited, the query for the responsible user, the titles over the signatures and the date
 * beside them. The document is begun only after the receipt has been found and the money figures
 * accepted.
 */
#include "documents/actform1provider.h"

#include "data/moneyfigures.h"
#include "data/safesqlquery.h"
#include "documents/documenttext.h"
#include "documents/extendedtextcursor.h"
#include "documents/reportlayout.h"
#include "login/loginstatemanager.h"
#include "platform/messages.h"

#include <QDateTime>
#include <QTextDocument>
#include <QTextTable>

// What one act prints, read once for both copies.
struct ActForm1Provider::Act
{
    QString number;
    QDateTime start;
    QString responsible;
    QString position;
    QString customer;
    QString item;
    Money::Kopecks cost = 0;
    QString inventoryNumber;
    QDateTime returned;
    MoneyFigures figures;
};

namespace {

// The institution's fixed texts of both acts.
const QString city = QStringLiteral("г. Тарлинск");
// Ends without a full stop because the sentence runs on: writeParties puts the position and name
// on the next line, and responsibleRole continues from there.
const QString preamble = QStringLiteral(
    "Федеральное государственное бюджетное образовательное учреждение дополнительного профессионального "
    "образования «Академия Торвель», от имени которого выступает");
const QString responsibleRole = QStringLiteral(
    "действующий на основании Положения о порядке предоставления платных услуг проката, именуемое в "
    "дальнейшем «Ответственное лицо», с одной стороны, и\n");
const QString blankLine = QString(101, QLatin1Char('_'));
const QString signatureLine = QStringLiteral("___________________ ");

// Both gaps are filled in one call: %1 is the article, 628 for the hand-over and 627 for the
// return, and %2 is the sentence of point 1. That sentence ends in a colon because the item table
// follows it directly.
QString grounds(bool handOver)
{
    return QStringLiteral("именуемый (ая) в дальнейшем Заказчик, с другой стороны, на основании статей 626, %1 "
                          "Гражданского кодекса Российской Федерации, составили настоящий акт о приеме-передаче "
                          "движимого имущества (далее – акт) о нижеследующем: \n1. %2\n")
        .arg(handOver ? QStringLiteral("628") : QStringLiteral("627"),
             handOver ? QStringLiteral("Ответственное лицо передает, а Заказчик принимает во временное "
                                       "пользование следующее движимое имущество:")
                      : QStringLiteral("Заказчик передает, а Ответственное лицо принимает следующее движимое "
                                       "имущество:"));
}

// Continues the numbering after point 1, which grounds() opens and the item table completes. %2
// stands twice, so one argument gives both blank lines; %1 is empty for a return, where point 2 is
// one sentence shorter.
QString conditions(bool handOver)
{
    return QStringLiteral("2. Исправность движимого имущества проверена в присутствии Заказчика.%1\n"
                          "При осмотре движимого имущества внешние недостатки (указать отсутствуют либо "
                          "описать внешние недостатки):\n%2\n%2\n"
                          "3. Настоящий акт вступает в силу с даты его подписания.\n"
                          "4. Настоящий акт составлен в двух экземплярах, имеющих одинаковую юридическую силу, "
                          "по одному для каждой стороны.\n")
        .arg(handOver ? QStringLiteral(" Заказчик ознакомлен с правилами эксплуатации движимого имущества.")
                      : QString(),
             blankLine);
}

QTextCharFormat actFormat(int pointSize)
{
    QTextCharFormat format;
    format.setFont(DocumentText::font(pointSize));
    return format;
}

// Works on its own copy, so the caller's format stays as it was for the text that follows.
QTextCharFormat bold(QTextCharFormat format)
{
    format.setFontWeight(QFont::Bold);
    return format;
}

// The statements of an act, each with its columns in their order.
const QString receiptStatement =
    QStringLiteral("select dat_start, num from receipts where id = :r_target and property = :p_target");
// The values are column positions in the select above, so its columns and these names have to
// change together. The statement matches both ids: a receipt that belongs to another item gives no
// row.
enum ReceiptColumn { ReceiptStart, ReceiptNumber };
// The logged-in user hands the item over; the receipt's receiver takes it back.
const QString handingUserStatement = QStringLiteral("select fio, position from users where id = :id");
// Starts from the receipt and joins the user loosely, so a receipt without a receiver still gives
// a row, with a null name and position that print as empty text.
const QString receivingUserStatement = QStringLiteral(
    "select fio, position from receipts left join users on users.id = receipts.receiver where receipts.id = :id");
enum ResponsibleColumn { ResponsibleName, ResponsiblePosition };
// The order of surname, name and fname matters: writeSignatures splits this text at the spaces and
// takes the parts by position.
const QString customerStatement =
    QStringLiteral("select concat(surname, ' ', name, ' ', fname) from receipts left join ph_person on "
                   "ph_person.id = receipts.ph where receipts.id = :target");
// %1 adds the return date to an act of return.
const QString itemStatement = QStringLiteral("select property.name, receipts.amount, property.cost, property.num%1 "
                                             "from receipts left join property on property.id = :p_target "
                                             "where receipts.id = :r_target");
// The return date comes last in the select, so the first four positions hold for both forms.
// ItemReturned may be read only for a return, where %1 has been filled.
enum ItemColumn { ItemName, ItemAmount, ItemCost, ItemInventoryNumber, ItemReturned };

// Runs one statement and moves to its first row; false when there is none.
bool fetch(SafeSqlQuery &query, const QString &statement, const QVariantMap &bindings)
{
    // A failed statement and an empty result both give false, and the row is not asked for after a
    // failure.
    return query.execute(statement, bindings) && query.next();
}

} // namespace

// The public way in makes a hand-over act; the return form can be chosen only through the
// protected constructor that a derived class calls.
ActForm1Provider::ActForm1Provider(QObject *parent)
    : ActForm1Provider(Form::HandOver, parent)
{
}

ActForm1Provider::ActForm1Provider(Form form, QObject *parent)
    : Report(parent)
    , form(form)
{
}

void ActForm1Provider::setTarget(int receiptId, int propertyId)
{
    target = receiptId;
    propertyTarget = propertyId;
}

void ActForm1Provider::handle()
{
    Act act;
    if (!read(act)) {
        Messages::critical(nullptr, QStringLiteral("Ошибка"),
                           QStringLiteral("Запись о прокате не найдена: возможно, её удалили."));
        return;
    }
    // Asked after the whole read, because the cost passes through the figures there. A refusal
    // ends the work before any document exists.
    if (act.figures.refused(QStringLiteral("Акт приема-передачи")))
        return;

    QTextDocument document;
    ExtendedTextCursor cursor(&document);
    const bool handOver = form == Form::HandOver;
    // The form number and, further down, the line where the customer confirms receiving a copy
    // stand outside writeCopy, so each is printed once: above and below the first copy. The second
    // copy starts right after the cut line.
    cursor.insertAligned(handOver ? QStringLiteral("Форма №1\n") : QStringLiteral("Форма №2\n"), actFormat(9),
                         Qt::AlignRight);
    writeCopy(cursor, act);
    cursor.insertAligned(QStringLiteral("\n\nЭкземпляр акта получил (Заказчик) _________________"), actFormat(10),
                         Qt::AlignLeft);
    cursor.insertText(QLatin1Char('\n') + DocumentText::cutLine() + QLatin1Char('\n'), actFormat(10));
    cursor.insertText(QStringLiteral("\n"));
    writeCopy(cursor, act);
    preview(document);
}

bool ActForm1Provider::read(Act &act) const
{
    const bool handOver = form == Form::HandOver;
    SafeSqlQuery query;
    // Set before the first statement runs. The same query object then serves all the reads below,
    // so the values of one result are copied into the act before the next statement replaces it.
    MoneyFigures::asText(query);
    if (!fetch(query, receiptStatement,
               {{QStringLiteral(":r_target"), target}, {QStringLiteral(":p_target"), propertyTarget}}))
        return false;
    act.start = query.value(ReceiptStart).toDateTime();
    act.number = query.value(ReceiptNumber).toString();

    const bool hasResponsible =
        handOver ? fetch(query, handingUserStatement,
                         {{QStringLiteral(":id"), LoginStateManager::instance()->getLoggedUser().getId()}})
                 : fetch(query, receivingUserStatement, {{QStringLiteral(":id"), target}});
    // From here on a missing row only leaves its fields empty and the act is still printed; the
    // receipt is the one row whose absence makes the read fail.
    if (hasResponsible) {
        act.responsible = query.value(ResponsibleName).toString();
        act.position = query.value(ResponsiblePosition).toString();
    }

    if (fetch(query, customerStatement, {{QStringLiteral(":target"), target}}))
        act.customer = query.value(0).toString();

    // For a return the select gets ", receipts.receive_date" after the inventory number; for a
    // hand-over the place is simply removed.
    const QString item = itemStatement.arg(handOver ? QString() : QStringLiteral(", receipts.receive_date"));
    if (fetch(query, item, {{QStringLiteral(":p_target"), propertyTarget}, {QStringLiteral(":r_target"), target}})) {
        act.item = query.value(ItemName).toString();
        act.cost = act.figures.read(query.value(ItemCost));
        act.inventoryNumber = query.value(ItemInventoryNumber).toString();
        if (!handOver)
            act.returned = query.value(ItemReturned).toDateTime();
    }
    return true;
}

// The order carries the numbering of the points: writeParties ends with the opening of point 1,
// writeItem adds its table, and the conditions go on from point 2.
void ActForm1Provider::writeCopy(ExtendedTextCursor &cursor, const Act &act) const
{
    const QTextCharFormat normal = actFormat(10);
    writeParties(cursor, act, normal);
    writeItem(cursor, act, normal);
    cursor.insertAligned(conditions(form == Form::HandOver), normal, Qt::AlignJustify);
    cursor.insertText(QStringLiteral("\n"));
    writeSignatures(cursor, act, normal);
}

// The title, the place and date, and who hands the item to whom on what grounds.
void ActForm1Provider::writeParties(ExtendedTextCursor &cursor, const Act &act, const QTextCharFormat &normal) const
{
    const bool handOver = form == Form::HandOver;
    // A return act carries the receipt's number with a suffix: receipt 15 gives "№ 15" for the
    // hand-over and "№ 15 Пр" for the return.
    cursor.insertAligned(QStringLiteral("Акт приема-передачи движимого имущества № ") + act.number
                             + (handOver ? QString() : QStringLiteral(" Пр")) + QLatin1Char('\n'),
                         bold(normal), Qt::AlignHCenter);

    const QTextTableFormat frameless =
        ReportLayout::plainTableFormat({}, ReportLayout::Width::Full, ReportLayout::Cells::Packed);
    ReportLayout::writeRows(cursor.insertTable(1, 2, frameless), 0,
                            {{{city, act.start.date().toString(QStringLiteral("dd.MM.yyyy"))},
                              {Qt::AlignLeft, Qt::AlignRight},
                              {}}},
                            normal);
    // After a table is inserted the cursor stands in its first cell. Without this move the
    // following text would land inside the table.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\n"));

    QTextBlockFormat preambleFormat;
    preambleFormat.setAlignment(Qt::AlignJustify);
    // The indent is meant for the opening paragraph alone, so it is set back to 0 before the next
    // block is inserted with the same format.
    preambleFormat.setTextIndent(30);
    cursor.insertBlock(preambleFormat, normal);
    cursor.insertText(preamble, normal);
    preambleFormat.setTextIndent(0);
    cursor.insertBlock(preambleFormat, normal);
    // A copy is changed, as the act is shared by both printed copies. The test for empty text is
    // needed because there is no first character to replace when the user has no position.
    QString position = act.position;
    if (!position.isEmpty())
        position[0] = position.at(0).toUpper();
    cursor.insertAligned(position + QLatin1Char(' ') + act.responsible + QStringLiteral(",\n"), normal,
                         Qt::AlignHCenter);
    cursor.insertAligned(responsibleRole, normal, Qt::AlignJustify);
    cursor.insertAligned(act.customer + QStringLiteral(",\n"), bold(normal), Qt::AlignHCenter);
    cursor.insertAligned(grounds(handOver), normal, Qt::AlignJustify);
}

// The one item, under its ruled header.
void ActForm1Provider::writeItem(ExtendedTextCursor &cursor, const Act &act, const QTextCharFormat &normal)
{
    const Qt::Alignment centre = Qt::AlignHCenter;
    // The five widths are shares of a table as wide as the page and add up to 100 (7 + 40 + 8 + 15
    // + 30). Their order is that of the header and item cells below.
    const QTextTableFormat ruled =
        ReportLayout::dataTableFormat({7, 40, 8, 15, 30}, 2, {}, QTextLength(QTextLength::PercentageLength, 100));
    ReportLayout::writeRows(cursor.insertTable(2, 5, ruled), 0,
                            {{{QStringLiteral("№ п/п"), QStringLiteral("Наименование движимого имущества"),
                               QStringLiteral("Кол-во"), QStringLiteral(" Стоимость, руб."),
                               QStringLiteral("Идентификационный номер")},
                              {centre, centre, centre, centre, centre},
                              {}},
                             {{QStringLiteral("1"), act.item, QStringLiteral("1"), Money::format(act.cost),
                               act.inventoryNumber},
                              {centre, Qt::AlignLeft, centre, Qt::AlignRight, centre},
                              {}}},
                            normal);
    cursor.movePosition(QTextCursor::End);
}

// Who handed and who took the item, their signatures and the moment.
void ActForm1Provider::writeSignatures(ExtendedTextCursor &cursor, const Act &act, const QTextCharFormat &normal) const
{
    const bool handOver = form == Form::HandOver;
    const QString customer = act.customer;
    // Empty parts are kept, so an empty fname still leaves three parts: "Иванов Иван " gives
    // "Иванов", "Иван" and "". Taking the parts with value() also covers an act whose customer was
    // not found, where the missing ones come out empty.
    const QStringList names = customer.split(QLatin1Char(' '));
    const QString customerSignature =
        signatureLine + DocumentText::shortName(names.value(0), names.value(1), names.value(2));
    const QString responsibleSignature = signatureLine + act.responsible;
    const QString format = QStringLiteral("dd.MM.yyyy hh:mm");
    const QString handedOver = QStringLiteral("Передал движимое имущество");
    const QString taken = QStringLiteral("Принял движимое имущество");

    const QTextTableFormat frameless =
        ReportLayout::plainTableFormat({}, ReportLayout::Width::Full, ReportLayout::Cells::Packed);
    // The left column belongs to the responsible person and the right one to the customer in both
    // forms; only the titles above them change places. On a return the left side reads "Принял"
    // and the right side "Передал".
    ReportLayout::writeRows(cursor.insertTable(4, 2, frameless), 0,
                            {{{handOver ? handedOver : taken, handOver ? taken : handedOver}, {}, bold(normal)},
                             {{QStringLiteral("Ответственное лицо"), QStringLiteral("Заказчик")}, {}, {}},
                             {{responsibleSignature, customerSignature}, {}, {}},
                             {{(handOver ? act.start : act.returned).toString(format),
                               QStringLiteral("«____» ______________ 20____ г  Время _____: _____")},
                              {},
                              {}}},
                            normal);
    cursor.movePosition(QTextCursor::End);
}
