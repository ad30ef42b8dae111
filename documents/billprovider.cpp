/*
 * Prints a bill for one person's stays and payments, twice in one document, and hands it to the
 * preview. The data is read first, then turned into table rows with their totals, and only if all
 * the figures are accepted is any text written. Both copies are made from the same rows, so they
 * cannot disagree. The kind of bill decides whose organisation heads it and whether the stays
 * table has a column for places. The lists are kept newest first, and the heading and notes take
 * their details from the first entries.
 */
#include "documents/billprovider.h"

#include "documents/documenttext.h"
#include "documents/extendedtextcursor.h"
#include "documents/reportlayout.h"
#include "finance/paymentsign.h"
#include "finance/payments.h"
#include "login/loginstatemanager.h"
#include "platform/messages.h"
#include "records/accommodation.h"
#include "records/persons.h"

#include <QHash>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>

// What one bill prints, read once for both copies.
struct BillProvider::Bill
{
    Person person;
    QList<Payment> payments; // newest first
    QList<AccommodationEntry> stays; // newest first
    QHash<int, QPair<int, int>> lifetimes; // days and hours by stay id
    // The organisation that heads the bill: the person's own for a per-place bill, otherwise the
    // one held by the login state.
    OrganizationInfo unit;
    // The user logged in when the bill is made, not the one who took the payments.
    QString cashier;
};

namespace {

struct Column
{
    QString header;
    // The widths of a table need not reach 100: those of the stays add up to 98 in either layout,
    // those of the payments to 48.
    qreal width; // percent of the page
};

// The order here is the order of the cells stayLines builds. The per-place layout has eight
// columns instead of seven, and the room gives up the width for the extra one: 32 becomes 25 and
// 7.
QList<Column> stayColumns(bool perPlace)
{
    if (perPlace)
        return {{QStringLiteral("№ п/п"), 3},
                {QStringLiteral("Наименование услуги"), 15},
                {QStringLiteral("Номер"), 25},
                {QStringLiteral("Мест занято"), 7},
                {QStringLiteral("Период оказания услуги"), 15},
                {QStringLiteral("Тариф за 1 место сут/час"), 15},
                {QStringLiteral("Кол-во сут/час"), 8},
                {QStringLiteral("Сумма"), 10}};
    return {{QStringLiteral("№ п/п"), 3},
            {QStringLiteral("Наименование услуги"), 15},
            {QStringLiteral("Номер"), 32},
            {QStringLiteral("Период оказания услуги"), 15},
            {QStringLiteral("Тариф за номер сут/час"), 15},
            {QStringLiteral("Кол-во сут/час"), 8},
            {QStringLiteral("Сумма"), 10}};
}

// Four columns, in the order in which paymentLines fills its cells.
const QList<Column> paymentColumns = {{QStringLiteral("№ п/п"), 3},
                                      {QStringLiteral("Дата оплаты"), 15},
                                      {QStringLiteral("Способ оплаты"), 15},
                                      {QStringLiteral("Оплачено"), 15}};

// The ruled table with its header row, its rows and the total row whose cells
// but the last are merged into one.
QTextTable *insertTable(ExtendedTextCursor *cursor, const QList<Column> &columns, int rows)
{
    const int count = columns.size();
    QVector<qreal> widths;
    for (const Column &column : columns)
        widths.append(column.width);
    // The row count includes the header and the total. The merge takes one row, the last, and all
    // its columns but one: with eight columns the first seven become one cell, which is why a
    // total row carries just two texts.
    QTextTable *table = ReportLayout::insertTable(*cursor, rows, count, ReportLayout::dataTableFormat(widths, 1),
                                                  {{rows - 1, 0, 1, count - 1}});
    QTextCharFormat header;
    header.setFont(DocumentText::font(10));
    // The alignments are sized by the column count at once, while the texts are added one by one
    // below, so both lists end up equally long.
    ReportLayout::TextRow titles{{}, QVector<Qt::Alignment>(count, Qt::AlignHCenter), header};
    for (const Column &column : columns)
        titles.texts.append(column.header);
    ReportLayout::writeRows(table, 0, {titles}, header);
    return table;
}

QString roubles(Money::Kopecks amount)
{
    return DocumentText::amountFigures(amount) + QStringLiteral(" р.");
}

// Puts the figures first and the words in brackets after them; the ending brings its own line
// breaks, so the caller decides the spacing.
QString amountLine(const QString &label, Money::Kopecks amount, const QString &ending)
{
    return label + DocumentText::amountFigures(amount) + QStringLiteral(" руб. (")
        + DocumentText::amountInWords(amount) + QLatin1Char(')') + ending;
}

QString moment(const QDateTime &value)
{
    return value.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

// Returns false in every case, so that read can show its reason and fail in a single return
// statement.
bool refuse(const QString &reason)
{
    Messages::critical(nullptr, QStringLiteral("Ошибка"), reason);
    return false;
}

} // namespace

BillProvider::BillProvider(QObject *parent)
    : BillProvider(Kind::PerPlace, parent)
{
}

BillProvider::BillProvider(Kind kind, QObject *parent)
    : Report(parent)
    , kind(kind)
{
}

void BillProvider::setTarget(int personId)
{
    target = personId;
}

// The rows of a table below its header, the total row last.
struct BillProvider::Lines
{
    // Holds the total row too, so for payments an empty list means that there is nothing to print
    // at all.
    QVector<ReportLayout::TextRow> rows;
    Money::Kopecks total = 0;
};

// A figure past what the program holds refuses the whole bill.
void BillProvider::handle()
{
    Bill bill;
    // No message is needed here, as read has already shown the reason.
    if (!read(bill))
        return;
    MoneyFigures figures;
    // All amounts pass through one set of figures, so the single check below covers the tariffs,
    // the sums and the totals of both tables. It has to come after both calls.
    const Lines stays = stayLines(bill, figures);
    const Lines payments = paymentLines(bill, figures);
    if (figures.refused(QStringLiteral("Счет")))
        return;

    QTextDocument document;
    ExtendedTextCursor cursor(&document);
    QTextCharFormat start;
    start.setFont(DocumentText::font(8));
    cursor.setCharFormat(start);
    for (int copy = 0; copy < 2; ++copy)
        writeCopy(cursor, bill, stays, payments);
    preview(document);
}

// Fills the bill step by step and stops with a message at the first thing that is missing. The
// refusals for empty payments and stays are also what allows writeHeading and writeClosing to take
// the first entry of each list without a check.
bool BillProvider::read(Bill &bill) const
{
    const std::optional<Person> person = Persons::instance()->byId(target, true);
    if (!person)
        return refuse(QStringLiteral("Не удалось сформировать счет: лицо не найдено."));
    bill.person = *person;
    if (kind == Kind::PerPlace) {
        if (!person->getOrganizationInfo())
            return refuse(QStringLiteral("Не удалось сформировать счет: у лица не указано юридическое лицо."));
        bill.unit = *person->getOrganizationInfo();
    } else {
        bill.unit = LoginStateManager::instance()->getOrganizationInfo();
    }

    bill.payments = Payments::instance()->byPerson(bill.person, true);
    if (bill.payments.isEmpty())
        return refuse(QStringLiteral("Не удалось сформировать счет: у лица нет оплат."));
    bill.stays = Accommodation::instance()->byPerson(bill.person);
    if (bill.stays.isEmpty())
        return refuse(QStringLiteral("Не удалось сформировать счет: у лица нет записей о проживании."));

    // Later dates go to the front, and payments of the same moment keep the order they were read
    // in. The first payment after this supplies the bill's date and its payer.
    std::stable_sort(bill.payments.begin(), bill.payments.end(),
                     [](const Payment &a, const Payment &b) { return b.getPayDate() < a.getPayDate(); });
    // Read by check-in, then id; listed newest first like the payments, so that
    // the basis, the rate note and the checkout note are the latest stay's.
    std::reverse(bill.stays.begin(), bill.stays.end());
    // Asked for once for each stay id and kept, so that building the rows needs no further lookup.
    for (const AccommodationEntry &stay : qAsConst(bill.stays)) {
        if (!bill.lifetimes.contains(stay.getId()))
            bill.lifetimes.insert(stay.getId(), Accommodation::instance()->getLifetime(stay.getId()));
    }
    bill.cashier = LoginStateManager::instance()->getLoggedUser().getFio();
    return true;
}

namespace {

// For the two cells that the merge leaves in a total row: the label and the sum.
const QVector<Qt::Alignment> totalAlignments{Qt::AlignLeft, Qt::AlignRight};

ReportLayout::TextRow centredRow(QStringList cells)
{
    // The list is sized from the cells before they are moved away below. At least one cell is
    // required, since the last alignment is replaced to set the sum to the right.
    QVector<Qt::Alignment> alignments(cells.size(), Qt::AlignHCenter);
    alignments.last() = Qt::AlignRight;
    return {std::move(cells), alignments, {}};
}

// A table of labels and values without rules, after the text written so far.
void insertLabelled(ExtendedTextCursor &cursor, const QStringList &cells, int columns, const QTextCharFormat &text)
{
    // The number of cells has to be a multiple of the columns, as the division drops a remainder.
    // The heading passes 6 or 8 cells for 2 columns, giving 3 or 4 rows; the signatures pass 6 for
    // 3 columns, giving 2.
    QTextTable *table = cursor.insertTable(
        cells.size() / columns, columns,
        ReportLayout::plainTableFormat({}, ReportLayout::Width::Natural, ReportLayout::Cells::Packed));
    QVector<ReportLayout::TextRow> rows;
    // Cuts the flat list into rows: with two columns the slices start at 0, 2, 4 and so on.
    for (int at = 0; at < cells.size(); at += columns)
        rows.append({cells.mid(at, columns), {}, {}});
    ReportLayout::writeRows(table, 0, rows, text);
    cursor.movePosition(QTextCursor::End);
}

} // namespace

// Gives one row for each stay and then the total, so two stays make three rows. The cells have to
// follow stayColumns for the same kind of bill.
BillProvider::Lines BillProvider::stayLines(const Bill &bill, MoneyFigures &figures) const
{
    Lines lines;
    int row = 1;
    for (const AccommodationEntry &stay : bill.stays) {
        const Rate rate = stay.getRate();
        const QPair<int, int> lifetime = bill.lifetimes.value(stay.getId());
        const Money::Kopecks summ = figures.read(stay.getSumm());
        QStringList cells = {
            QString::number(row++), QStringLiteral("Проживание"),
            stay.getRoom().getNumber() + QLatin1Char(' ') + rate.getName(),
            moment(stay.getDateIn()) + QStringLiteral(" - ") + moment(stay.getDateOut()),
            DocumentText::tariff(figures.read(rate.getCost())) + QStringLiteral(" / ")
                + DocumentText::tariff(figures.read(rate.getHourCost())),
            QString::number(lifetime.first) + QStringLiteral(" / ") + QString::number(lifetime.second),
            roubles(summ)};
        // Position 3 is right after the room, where the per-place layout has its column for
        // places; the cells after it move along by one.
        if (kind == Kind::PerPlace)
            cells.insert(3, QString::number(rate.getSize()));
        lines.rows.append(centredRow(cells));
        // Added through the figures and not with a plain plus, so that the check in handle also
        // covers the running total.
        figures.add(lines.total, summ);
    }
    lines.rows.append({{QStringLiteral(" ИТОГО"), roubles(lines.total)}, totalAlignments, {}});
    return lines;
}

// The stored sums, each with the sign it counts with in the total: a return
// is money out. An unpaid one has no row, and no paid one no table.
BillProvider::Lines BillProvider::paymentLines(const Bill &bill, MoneyFigures &figures)
{
    Lines lines;
    int row = 1;
    for (const Payment &payment : bill.payments) {
        const Money::Kopecks summ = figures.read(payment.getSumm());
        // Skipped before the row number is taken, so the printed numbers stay without gaps.
        if (summ == 0)
            continue;
        // The signed amount is both printed and added, so the column adds up to the total below
        // it.
        const Money::Kopecks counted = PaymentSign::counted(summ, payment.getPayType().getType());
        lines.rows.append(centredRow({QString::number(row++), moment(payment.getPayDate()),
                                      payment.getPayType().getName(), roubles(counted)}));
        figures.add(lines.total, counted);
    }
    // Without a payment row there is no total row either; writeCopy takes the empty list as the
    // sign to leave out the whole table.
    if (!lines.rows.isEmpty())
        lines.rows.append({{QStringLiteral(" ИТОГО"), roubles(lines.total)}, totalAlignments, {}});
    return lines;
}

void BillProvider::writeCopy(ExtendedTextCursor &cursor, const Bill &bill, const Lines &stays,
                             const Lines &payments) const
{
    writeHeading(cursor, bill);
    QTextCharFormat text;
    text.setFont(DocumentText::font(10));

    // One row is added for the header, and writing starts below it at row 1. Two stays bring three
    // rows, so the table has four and the total falls into the last one, whose cells are merged.
    ReportLayout::writeRows(createAccommodationHeader(&cursor, stays.rows.size() + 1), 1, stays.rows, text);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\n\n"), text);

    if (!payments.rows.isEmpty()) {
        ReportLayout::writeRows(createPaymentsHeader(&cursor, payments.rows.size() + 1), 1, payments.rows, text);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("\n\n"));
    }
    // No payment rows and payments that cancel out are kept apart: the first passes no amount and
    // drops the paid line, the second passes 0 and prints it.
    writeClosing(cursor, bill, stays.total, payments.rows.isEmpty() ? std::nullopt : std::optional(payments.total));
}

// The legal unit, the title and whom the bill is for, who pays and on what basis.
void BillProvider::writeHeading(ExtendedTextCursor &cursor, const Bill &bill)
{
    QTextCharFormat text;
    text.setFont(DocumentText::font(8));
    QTextBlockFormat paragraph = cursor.blockFormat();
    paragraph.setTopMargin(0);
    paragraph.setAlignment(Qt::AlignLeft);
    cursor.insertBlock(paragraph);
    text.setFontWeight(QFont::Bold);
    cursor.insertText(bill.unit.getName() + QLatin1Char('\n'), text);
    // Setting the font again replaces all its properties, so the bold weight given to the name
    // does not carry over to the address lines.
    text.setFont(DocumentText::font(8));
    cursor.insertText(bill.unit.getAddr1() + QLatin1Char('\n'), text);
    cursor.insertText(bill.unit.getAddr2() + QLatin1Char('\n'), text);
    paragraph.setAlignment(Qt::AlignCenter);
    cursor.insertBlock(paragraph);
    text.setFont(DocumentText::font(12));
    cursor.insertText(QStringLiteral("СЧЕТ № ") + DocumentText::padded(bill.person.getBillNumber(), 4)
                          + QStringLiteral("\t от ")
                          + bill.payments.first().getPayDate().toString(QStringLiteral("dd.MM.yyyy")),
                      text);

    text.setFont(DocumentText::font(10));
    paragraph = cursor.blockFormat();
    paragraph.setAlignment(Qt::AlignLeft);
    cursor.insertBlock(paragraph);
    const std::optional<Organization> work = bill.person.getWork();
    QStringList cells = {QStringLiteral("ФИО"), QStringLiteral(": ") + bill.person.getFio(),
                         QStringLiteral("Организация"), QStringLiteral(": ") + (work ? work->getName() : QString())};
    // The payer is taken from the latest payment. Without one the row is left out; a payer without
    // an organisation still prints its contract number after an empty name.
    if (const std::optional<PayType> payer = bill.payments.first().getPayer()) {
        const std::optional<Organization> organisation = payer->getPayer();
        cells << QStringLiteral("Плательщик")
              << QStringLiteral(": ") + (organisation ? organisation->getName() : QString())
                     + QStringLiteral(" (Контракт № ") + payer->getName() + QLatin1Char(')');
    }
    // The basis comes from the rate of the latest stay, even when earlier stays had other rates.
    cells << QStringLiteral("Основание") << QStringLiteral(": ") + bill.stays.first().getRate().getBase();
    insertLabelled(cursor, cells, 2, text);
    cursor.insertText(QStringLiteral("\n"), text);
}

// The amounts in figures and words, the signatures, the notes and the cut line.
void BillProvider::writeClosing(ExtendedTextCursor &cursor, const Bill &bill, Money::Kopecks staysTotal,
                                std::optional<Money::Kopecks> paid)
{
    QTextCharFormat text;
    text.setFont(DocumentText::font(10));
    cursor.insertText(amountLine(QStringLiteral("Сумма счета: "), staysTotal, QStringLiteral(" \t НДС не облагается\n")),
                      text);
    if (paid)
        cursor.insertText(amountLine(QStringLiteral("Оплачено: "), *paid, QStringLiteral("\n")), text);
    // With no paid amount the whole total of the stays is due. Stays of 500000 kopecks with 300000
    // paid leave 200000.
    cursor.insertText(amountLine(QStringLiteral("К оплате: "), staysTotal - paid.value_or(0), QStringLiteral("\n\n")),
                      text);

    const QString line = QStringLiteral(" ________________ ");
    // Six cells in three columns make two rows, the cashier's and the customer's, each with a line
    // to sign on between the title and the name.
    insertLabelled(cursor,
                   {QStringLiteral("Кассир"), line, bill.cashier, QStringLiteral("Счет получил"), line,
                    DocumentText::shortName(bill.person.getSurname(), bill.person.getName(),
                                            bill.person.getSecondaryName())},
                   3, text);

    QString rateNote;
    // Stops at the first rate comment that is not empty, which is that of the latest stay having
    // one. If no stay has any, the note stays empty and its blank lines are left out below.
    for (const AccommodationEntry &stay : bill.stays) {
        rateNote = stay.getRate().getComment();
        if (!rateNote.isEmpty())
            break;
    }
    cursor.insertText(QStringLiteral("\n\n") + bill.stays.first().getRate().getFormula().getComment());
    text.setFontItalic(true);
    // The cut line closes every copy, so it stands between the two and also after the second.
    cursor.insertText((rateNote.isEmpty() ? QString() : QStringLiteral("\n\n") + rateNote) + QLatin1Char('\n')
                          + DocumentText::cutLine(),
                      text);
}

QTextTable *BillProvider::createAccommodationHeader(ExtendedTextCursor *cursor, int rows) const
{
    // The same test of the kind decides in stayLines whether the cell for places is added, so the
    // two have to agree. The row count passed in already includes the header.
    return insertTable(cursor, stayColumns(kind == Kind::PerPlace), rows);
}

// The row count covers the header, the payments and the total; writeCopy calls this only when
// there are payment rows.
QTextTable *BillProvider::createPaymentsHeader(ExtendedTextCursor *cursor, int rows)
{
    return insertTable(cursor, paymentColumns, rows);
}
