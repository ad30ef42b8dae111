/*
 * Checks the column tables that describe how list columns map to stored database columns. Two
 * tests build small tables by hand and look at the lookups and at the delegates installed from the
 * column kinds. The third is data-driven: for each entity it compares the declared stored columns
 * with those the server reports, then walks the list columns under the rule chosen for that
 * entity. A mismatch matters because rows are read by position, so a shifted column would put
 * values into the wrong fields.
 */
#include "optionreader.h"
#include "data/auditentry.h"
#include "data/checkoutformula.h"
#include "data/checkoutformulaperiod.h"
#include "data/columntable.h"
#include "data/curriculum.h"
#include "data/district.h"
#include "data/extraservice.h"
#include "data/organization.h"
#include "data/organizationinfo.h"
#include "data/paytype.h"
#include "data/position.h"
#include "data/property.h"
#include "data/rate.h"
#include "data/region.h"
#include "data/room.h"
#include "data/stream.h"
#include "data/user.h"
#include "finance/paideducationreceipt.h"
#include "finance/paideducationviewentry.h"
#include "finance/payment.h"
#include "finance/paymentviewentry.h"
#include "finance/receipt.h"
#include "finance/receiptpropertyviewentry.h"
#include "finance/receiptviewentry.h"
#include "finance/transportservicereceipt.h"
#include "finance/transportservicereceiptviewentry.h"
#include "framework/columndelegates.h"
#include "framework/datetimeformatdelegate.h"
#include "framework/moneyformatdelegate.h"
#include "framework/yesnodelegate.h"
#include "records/accommodationentry.h"
#include "records/accommodationviewentry.h"
#include "records/person.h"
#include "records/persondocument.h"
#include "records/personinfoentry.h"
#include "records/personviewentry.h"
#include "reports/export1ctablemodel.h"
#include "testdatabase.h"

#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

// QtTest can carry a custom type in a data column only if it is declared as a metatype. The macro
// specializes a Qt template and so must stand at global scope, before the first use of the type.
Q_DECLARE_METATYPE(const ColumnTable *)

namespace {
// What each column of a list must have besides the table's columns being the server's.
enum class Rule {
    Headed,       // a header
    Read,         // a stored column it is read from
    ReadOrMarked, // a stored column, unless it is the list's own mark box
};
}
// Placed after the unnamed namespace is closed, since the macro does not work inside a namespace.
Q_DECLARE_METATYPE(Rule)

// Each entity's column table against the table the server holds: the
// repositories read rows by position, so the table's columns must be the
// server's, in the server's order.
class TestColumnTables : public QObject
{
    Q_OBJECT

private slots:
    // If the database does not open, QtTest runs none of the tests, including the two that work on
    // hand-made tables.
    void initTestCase();

    void entriesLandAtTheirColumns();
    void delegatesFollowKinds();
    void agreesWithServer_data();
    void agreesWithServer();
};

namespace {

// Reads the column names in the server's own order. The information schema lists views along with
// tables, so one query serves both. It shows only columns the connected role has access to, and an
// unknown name gives an empty list.
QStringList serverColumns(const QString &table)
{
    QStringList names;
    QSqlQuery query = TestDatabase::run(
        QStringLiteral("select column_name from information_schema.columns "
                       "where table_schema = 'public' and table_name = :table order by ordinal_position"),
        {{QStringLiteral(":table"), table}});
    while (query.next())
        names << query.value(0).toString();
    return names;
}

} // namespace

void TestColumnTables::initTestCase()
{
    QVERIFY(TestDatabase::open());
}

void TestColumnTables::entriesLandAtTheirColumns()
{
    // Count follows the last column and so equals 3, the number of list columns.
    enum { First, Second, Third, Count };
    // The entries are given out of order, Third, First, Second, and read the stored columns out of
    // order too. This way a table that relied on the order of the entries would fail the checks
    // below.
    const ColumnTable table(QStringLiteral("t"), {"a", "b", "c"},
                            {{Third, QStringLiteral("Третий"), nullptr, ColumnKind::Money},
                             {First, QStringLiteral("Первый"), "c"},
                             {Second, QStringLiteral("Второй"), "a", ColumnKind::Money}});
    QCOMPARE(table.count(), int(Count));
    // Width counts the stored columns a, b and c, while count() above counts list columns; both
    // happen to be 3 here.
    QCOMPARE(table.width(), 3);
    QCOMPARE(table.header(First), QStringLiteral("Первый"));
    QCOMPARE(table.header(Third), QStringLiteral("Третий"));
    // Count is one past the last column and -1 is before the first: an index outside the list
    // gives an empty header.
    QCOMPARE(table.header(Count), QString());
    QCOMPARE(table.header(-1), QString());
    // First reads "c", the third stored column, hence 2; Second reads "a", hence 0. Third names no
    // stored column, which is reported as -1.
    QCOMPARE(table.position(First), 2);
    QCOMPARE(table.position(Second), 0);
    QCOMPARE(table.position(Third), -1);
    // A stored column can be looked up by name even when no list column reads it, as with "b".
    QCOMPARE(table.position(QStringLiteral("b")), 1);
    // The result follows the list order, Second before Third, although Third was entered first.
    QCOMPARE(table.columnsOf(ColumnKind::Money), (QList<int>{Second, Third}));
    // An entry that names no kind is Plain.
    QCOMPARE(table.kind(First), ColumnKind::Plain);
}

void TestColumnTables::delegatesFollowKinds()
{
    enum { Plain, Money, Date, DateTime, Time, YesNo, Reference, Count };
    // No stored columns are needed here, because the delegates depend on the kind alone. Each kind
    // gets a column of its own.
    const ColumnTable table(QStringLiteral("t"), {},
                            {{Plain, QStringLiteral("a"), nullptr},
                             {Money, QStringLiteral("b"), nullptr, ColumnKind::Money},
                             {Date, QStringLiteral("c"), nullptr, ColumnKind::Date},
                             {DateTime, QStringLiteral("d"), nullptr, ColumnKind::DateTime},
                             {Time, QStringLiteral("e"), nullptr, ColumnKind::Time},
                             {YesNo, QStringLiteral("f"), nullptr, ColumnKind::YesNo},
                             {Reference, QStringLiteral("g"), nullptr, ColumnKind::Reference}});
    QTableView view;
    QStandardItemModel model(1, Count);
    // A QStandardItemModel created with a size holds no items yet, and item() returns null until
    // one is set.
    model.setItem(0, Date, new QStandardItem);
    // Typed date and time values are stored, not text, so the text read back later is the
    // delegate's own formatting.
    model.item(0, Date)->setData(QDate(2024, 3, 5), Qt::DisplayRole);
    model.setItem(0, DateTime, new QStandardItem);
    model.item(0, DateTime)->setData(QDateTime(QDate(2024, 3, 5), QTime(7, 8)), Qt::DisplayRole);
    model.setItem(0, Time, new QStandardItem);
    model.item(0, Time)->setData(QTime(7, 8), Qt::DisplayRole);
    view.setModel(&model);
    ColumnDelegates::install(&view, table);

    // The view returns null for a column without a delegate of its own; such columns are drawn by
    // the view's general delegate.
    QVERIFY(!view.itemDelegateForColumn(Plain));
    QVERIFY(!view.itemDelegateForColumn(Reference));
    QVERIFY(dynamic_cast<MoneyFormatDelegate *>(view.itemDelegateForColumn(Money)));
    QVERIFY(dynamic_cast<YesNoDelegate *>(view.itemDelegateForColumn(YesNo)));
    // The three date and time kinds share a delegate and differ in the text it shows.
    const auto shown = [&view, &model](int column) {
        // A missing delegate or one of another type gives an empty string, so the comparison below
        // fails with a readable message instead of a crash.
        const auto *delegate = dynamic_cast<DateTimeFormatDelegate *>(view.itemDelegateForColumn(column));
        return delegate ? OptionReader::read(*delegate, model.index(0, column)).text : QString();
    };
    // Day and month differ and both have one digit, as do the hour and minute, so a swapped order
    // or a lost leading zero would be visible.
    QCOMPARE(shown(Date), QStringLiteral("05.03.2024"));
    QCOMPARE(shown(DateTime), QStringLiteral("05.03.2024 07:08"));
    QCOMPARE(shown(Time), QStringLiteral("07:08"));
}

void TestColumnTables::agreesWithServer_data()
{
    // Only the address is kept until the test function runs, so columns() has to return a
    // reference to an object that lives at least that long.
    QTest::addColumn<const ColumnTable *>("table");
    // The count comes from the entity's enum, independently of its table, so a column added to the
    // enum but not to the table is noticed.
    QTest::addColumn<int>("columnCount");
    QTest::addColumn<Rule>("rule");
    // The row name is only a label in the test output; the name sent to the server is the one the
    // column table itself holds.
    QTest::newRow("districts") << &District::columns() << int(District::ColumnCount) << Rule::Headed;
    QTest::newRow("positions") << &Position::columns() << int(Position::ColumnCount) << Rule::Headed;
    QTest::newRow("regions") << &Region::columns() << int(Region::ColumnCount) << Rule::Headed;
    QTest::newRow("orgs") << &Organization::columns() << int(Organization::ColumnCount) << Rule::Headed;
    QTest::newRow("org_info") << &OrganizationInfo::columns() << int(OrganizationInfo::ColumnCount) << Rule::Headed;
    QTest::newRow("pay_type") << &PayType::columns() << int(PayType::ColumnCount) << Rule::Headed;
    QTest::newRow("checkout_formulas")
        << &CheckoutFormula::columns() << int(CheckoutFormula::ColumnCount) << Rule::Headed;
    QTest::newRow("checkout_formulas_periods")
        << &CheckoutFormulaPeriod::columns() << int(CheckoutFormulaPeriod::ColumnCount) << Rule::Headed;
    QTest::newRow("rates") << &Rate::columns() << int(Rate::ColumnCount) << Rule::Headed;
    QTest::newRow("rooms") << &Room::columns() << int(Room::ColumnCount) << Rule::Headed;
    QTest::newRow("extra_usl") << &ExtraService::columns() << int(ExtraService::ColumnCount) << Rule::Headed;
    QTest::newRow("property") << &Property::columns() << int(Property::ColumnCount) << Rule::Headed;
    QTest::newRow("learning_progs") << &Curriculum::columns() << int(Curriculum::ColumnCount) << Rule::Headed;
    QTest::newRow("streams") << &Stream::columns() << int(Stream::ColumnCount) << Rule::Headed;
    QTest::newRow("users") << &User::columns() << int(User::ColumnCount) << Rule::Headed;
    QTest::newRow("accommodation")
        << &AccommodationEntry::columns() << int(AccommodationEntry::ColumnCount) << Rule::Headed;
    QTest::newRow("paid_education_receipts")
        << &PaidEducationReceipt::columns() << int(PaidEducationReceipt::ColumnCount) << Rule::Headed;
    QTest::newRow("transport_services_receipts")
        << &TransportServiceReceipt::columns() << int(TransportServiceReceipt::ColumnCount) << Rule::Headed;
    QTest::newRow("audit") << &AuditEntry::columns() << int(AuditEntry::ColumnCount) << Rule::Headed;
    // Lists read from a view: their rows are read by position too, and some of
    // their columns show no header.
    QTest::newRow("person_view") << &PersonViewEntry::columns() << int(PersonViewEntry::ColumnCount) << Rule::Read;
    QTest::newRow("accommodation_view")
        << &AccommodationViewEntry::columns() << int(AccommodationViewEntry::ColumnCount) << Rule::Read;
    QTest::newRow("payments_view") << &PaymentViewEntry::columns() << int(PaymentViewEntry::ColumnCount) << Rule::Read;
    QTest::newRow("paid_education_receipts_view")
        << &PaidEducationViewEntry::columns() << int(PaidEducationViewEntry::ColumnCount) << Rule::Read;
    QTest::newRow("transport_receipts_view")
        << &TransportServiceReceiptViewEntry::columns() << int(TransportServiceReceiptViewEntry::ColumnCount)
        << Rule::Read;
    QTest::newRow("receipts_view") << &ReceiptViewEntry::columns() << int(ReceiptViewEntry::ColumnCount) << Rule::Read;
    QTest::newRow("receipt_property_view")
        << &ReceiptPropertyViewEntry::columns() << int(ReceiptPropertyViewEntry::ColumnCount) << Rule::Read;
    QTest::newRow("info_view") << &PersonInfoEntry::columns() << int(PersonInfoEntry::ColumnCount) << Rule::Read;
    // Tables whose rows no list shows: no column has a header, each is read.
    QTest::newRow("payments") << &Payment::columns() << int(Payment::ColumnCount) << Rule::Read;
    QTest::newRow("receipts") << &Receipt::columns() << int(Receipt::ColumnCount) << Rule::Read;
    QTest::newRow("ph_person") << &Person::columns() << int(Person::ColumnCount) << Rule::Read;
    QTest::newRow("ph_person_passport") << &PersonDocument::columns() << int(PersonDocument::ColumnCount) << Rule::Read;
    // A list with mark boxes of its own, which no column of the table feeds.
    QTest::newRow("streams to export")
        << &Export1CTableModel::columns() << int(Export1CTableModel::ColumnCount) << Rule::ReadOrMarked;
}

void TestColumnTables::agreesWithServer()
{
    QFETCH(const ColumnTable *, table);
    QFETCH(int, columnCount);
    QFETCH(Rule, rule);
    // Names, order and number must all agree. If the server had one more column in the middle,
    // each later position would be off by one. A failure ends this data row here, before the
    // columns are walked.
    QCOMPARE(table->storedColumns(), serverColumns(table->table()));
    // With the counts equal, the loop below covers the whole list and stays within it.
    QCOMPARE(table->count(), columnCount);
    for (int column = 0; column < columnCount; ++column) {
        // The column number becomes the failure message, since the loop would otherwise not tell
        // which column broke the rule.
        const QByteArray where = QByteArray::number(column);
        switch (rule) {
        case Rule::Headed:
            // Every column of the list is in the table once, with its header.
            QVERIFY2(!table->header(column).isEmpty(), where);
            break;
        case Rule::Read:
            // Position 0 is a valid stored column; only a negative value means that nothing is
            // read. Headers are not looked at under this rule.
            QVERIFY2(table->position(column) >= 0, where);
            break;
        case Rule::ReadOrMarked:
            // Comparing the two conditions makes the rule work both ways: a column without a
            // stored source must be a mark box, and a mark box must have no stored source. For
            // example, a Check column at position 2 gives false against true and fails, just as a
            // Plain column at -1 does.
            QVERIFY2((table->position(column) < 0) == (table->kind(column) == ColumnKind::Check), where);
            break;
        }
    }
}

QTEST_MAIN(TestColumnTables)
#include "tst_columntables.moc"
