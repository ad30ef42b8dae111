#include "documents/billprovider.h"

#include "documents/documenttext.h"
#include "documents/extendedtextcursor.h"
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
    QList<AccommodationEntry> stays;
    QHash<int, QPair<int, int>> lifetimes; // days and hours by stay id
    OrganizationInfo unit;
    QString cashier;
};

namespace {

struct Column
{
    QString header;
    qreal width; // percent of the page
};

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

const QList<Column> paymentColumns = {{QStringLiteral("№ п/п"), 3},
                                      {QStringLiteral("Дата оплаты"), 15},
                                      {QStringLiteral("Способ оплаты"), 15},
                                      {QStringLiteral("Оплачено"), 15}};

QTextTableFormat withWidths(QTextTableFormat format, const QList<Column> &columns)
{
    QVector<QTextLength> widths;
    for (const Column &column : columns)
        widths.append(QTextLength(QTextLength::PercentageLength, column.width));
    format.setColumnWidthConstraints(widths);
    return format;
}

QTextTableFormat headingTableFormat()
{
    QTextTableFormat format;
    format.setBorder(0);
    format.setCellSpacing(0);
    format.setBorderBrush(QBrush(Qt::black, Qt::SolidPattern));
    format.setCellPadding(1);
    format.setHeaderRowCount(1);
    return format;
}

QTextTable *insertHeader(ExtendedTextCursor *cursor, const QTextTableFormat &format, const QList<Column> &columns)
{
    QTextTable *table = cursor->insertTable(1, columns.size(), format);
    QTextCharFormat header;
    header.setFont(DocumentText::font(10));
    for (const Column &column : columns) {
        cursor->insertAligned(column.header, header, Qt::AlignHCenter);
        cursor->movePosition(QTextCursor::NextCell);
    }
    return table;
}

QString roubles(Money::Kopecks amount)
{
    return DocumentText::amountFigures(amount) + QStringLiteral(" р.");
}

QString amountLine(const QString &label, Money::Kopecks amount, const QString &ending)
{
    return label + DocumentText::amountFigures(amount) + QStringLiteral(" руб. (")
        + DocumentText::amountInWords(amount) + QLatin1Char(')') + ending;
}

QString moment(const QDateTime &value)
{
    return value.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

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

void BillProvider::handle()
{
    Bill bill;
    if (!read(bill))
        return;

    QTextDocument document;
    ExtendedTextCursor cursor(&document);
    QTextCharFormat start;
    start.setFont(DocumentText::font(8));
    cursor.setCharFormat(start);
    for (int copy = 0; copy < 2; ++copy)
        writeCopy(cursor, bill);
    preview(document);
}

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

    std::stable_sort(bill.payments.begin(), bill.payments.end(),
                     [](const Payment &a, const Payment &b) { return b.getPayDate() < a.getPayDate(); });
    for (const AccommodationEntry &stay : qAsConst(bill.stays)) {
        if (!bill.lifetimes.contains(stay.getId()))
            bill.lifetimes.insert(stay.getId(), Accommodation::instance()->getLifetime(stay.getId()));
    }
    bill.cashier = LoginStateManager::instance()->getLoggedUser().getFio();
    return true;
}

void BillProvider::writeCopy(ExtendedTextCursor &cursor, const Bill &bill) const
{
    const bool perPlace = kind == Kind::PerPlace;
    QTextCharFormat text;

    // Legal unit and title.
    text.setFont(DocumentText::font(8));
    QTextBlockFormat paragraph = cursor.blockFormat();
    paragraph.setTopMargin(0);
    paragraph.setAlignment(Qt::AlignLeft);
    cursor.insertBlock(paragraph);
    text.setFontWeight(QFont::Bold);
    cursor.insertText(bill.unit.getName() + QLatin1Char('\n'), text);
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

    // Whom the bill is for, who pays and on what basis.
    text.setFont(DocumentText::font(10));
    paragraph = cursor.blockFormat();
    paragraph.setAlignment(Qt::AlignLeft);
    cursor.insertBlock(paragraph);
    const std::optional<PayType> payer = bill.payments.first().getPayer();
    cursor.insertTable(payer ? 4 : 3, 2, headingTableFormat());
    const std::optional<Organization> work = bill.person.getWork();
    cursor.fillCells({QStringLiteral("ФИО"), QStringLiteral(": ") + bill.person.getFio(), QStringLiteral("Организация"),
                    QStringLiteral(": ") + (work ? work->getName() : QString())},
                   text);
    if (payer) {
        const std::optional<Organization> organisation = payer->getPayer();
        cursor.fillCells({QStringLiteral("Плательщик"), QStringLiteral(": ")
                                                         + (organisation ? organisation->getName() : QString())
                                                         + QStringLiteral(" (Контракт № ") + payer->getName()
                                                         + QLatin1Char(')')},
                       text);
    }
    cursor.fillCells({QStringLiteral("Основание"), QStringLiteral(": ") + bill.stays.first().getRate().getBase()},
                   text);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\n"), text);

    // Stays.
    const QTextTableFormat tableFormat = DocumentText::ruledTable(1);
    QTextTable *stays = createAccommodationHeader(&cursor, tableFormat);
    QString rateNote;
    Money::Kopecks staysTotal = 0;
    int row = 1;
    for (const AccommodationEntry &stay : bill.stays) {
        const Rate rate = stay.getRate();
        if (rateNote.isEmpty())
            rateNote = rate.getComment();
        const QPair<int, int> lifetime = bill.lifetimes.value(stay.getId());
        const Money::Kopecks summ = Money::fromRoubles(stay.getSumm());
        QList<QPair<QString, Qt::Alignment>> cells = {
            {QString::number(row), Qt::AlignHCenter},
            {QStringLiteral("Проживание"), Qt::AlignHCenter},
            {stay.getRoom().getNumber() + QLatin1Char(' ') + rate.getName(), Qt::AlignHCenter},
            {moment(stay.getDateIn()) + QStringLiteral(" - ") + moment(stay.getDateOut()), Qt::AlignHCenter},
            {DocumentText::tariff(Money::fromRoubles(rate.getCost())) + QStringLiteral(" / ")
                 + DocumentText::tariff(Money::fromRoubles(rate.getHourCost())),
             Qt::AlignHCenter},
            {QString::number(lifetime.first) + QStringLiteral(" / ") + QString::number(lifetime.second),
             Qt::AlignHCenter},
            {roubles(summ), Qt::AlignRight}};
        if (perPlace)
            cells.insert(3, {QString::number(rate.getSize()), Qt::AlignHCenter});
        cursor.appendRow(stays);
        cursor.fillCells(cells, text);
        staysTotal += summ;
        ++row;
    }
    cursor.appendTotalRow(stays, roubles(staysTotal), text);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\n\n"), text);

    // Payments, the stored sums as they are; an unpaid one has no row.
    QTextTable *payments = nullptr;
    Money::Kopecks paid = 0;
    row = 1;
    for (const Payment &payment : bill.payments) {
        const Money::Kopecks summ = Money::fromRoubles(payment.getSumm());
        if (summ == 0)
            continue;
        if (!payments)
            payments = createPaymentsHeader(&cursor, tableFormat);
        cursor.appendRow(payments);
        cursor.fillCells({{QString::number(row), Qt::AlignHCenter},
                   {moment(payment.getPayDate()), Qt::AlignHCenter},
                   {payment.getPayType().getName(), Qt::AlignHCenter},
                   {roubles(summ), Qt::AlignRight}},
                  text);
        paid += summ;
        ++row;
    }
    if (payments) {
        cursor.appendTotalRow(payments, roubles(paid), text);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("\n\n"));
    }

    // Amounts, signatures, notes and the cut line.
    cursor.insertText(amountLine(QStringLiteral("Сумма счета: "), staysTotal, QStringLiteral(" \t НДС не облагается\n")),
                      text);
    if (payments)
        cursor.insertText(amountLine(QStringLiteral("Оплачено: "), paid, QStringLiteral("\n")), text);
    cursor.insertText(amountLine(QStringLiteral("К оплате: "), staysTotal - paid, QStringLiteral("\n\n")), text);

    cursor.insertTable(2, 3, headingTableFormat());
    const QString line = QStringLiteral(" ________________ ");
    cursor.fillCells({QStringLiteral("Кассир"), line, bill.cashier, QStringLiteral("Счет получил"), line,
                    DocumentText::shortName(bill.person.getSurname(), bill.person.getName(),
                                            bill.person.getSecondaryName())},
                   text);

    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\n\n") + bill.stays.first().getRate().getFormula().getComment());
    text.setFontItalic(true);
    cursor.insertText((rateNote.isEmpty() ? QString() : QStringLiteral("\n\n") + rateNote) + QLatin1Char('\n')
                          + DocumentText::cutLine(),
                      text);
}

QTextTable *BillProvider::createAccommodationHeader(ExtendedTextCursor *cursor, const QTextTableFormat &format) const
{
    const QList<Column> columns = stayColumns(kind == Kind::PerPlace);
    return insertHeader(cursor, withWidths(format, columns), columns);
}

QTextTable *BillProvider::createPaymentsHeader(ExtendedTextCursor *cursor, const QTextTableFormat &format)
{
    return insertHeader(cursor, withWidths(format, paymentColumns), paymentColumns);
}
