/*
 * Types good and bad values into the program's editing dialogs and checks which are stored and
 * which are refused with a set message. The cases are rows of refused_data, and refused runs once
 * for each: it snapshots the target table, arms a modal driver, and calls open, whose dialog is
 * filled and confirmed from inside the driver's callback. A row with an empty message must close
 * the dialog and add one record; any other must leave the dialog open, show one error box and
 * leave the table as it was. Database, user, person and clock are set up once in initTestCase and
 * shared by the rows.
 */
#include "card/accommodationwidget.h"
#include "data/organizationinfos.h"
#include "data/paytypes.h"
#include "editors/curriculumswidget.h"
#include "editors/extraserviceswidget.h"
#include "editors/paytypeswidget.h"
#include "editors/propertywidget.h"
#include "editors/rateswidget.h"
#include "editors/roomswidget.h"
#include "editors/receiptsnumerationdialog.h"
#include "login/loginstatemanager.h"
#include "pickers/paymentpaytypeselectoredit.h"
#include "platform/clock.h"
#include "records/persons.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "testdatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

using TestDatabase::run;
using TestDatabase::value;

namespace {

// The fixture SQL in initTestCase spells these ids out as plain numbers, so a change here has to
// be made there too. Cash and GivenBack are the pay types with 1 and -1 in the third column;
// refused picks one of them to make the payment dialog take a payment or a refund.
enum Id { Unit = 701, Room = 901, Rate = 951, Cash = 61, GivenBack = 62 };

// Line edit (or editable combo) name → typed text; check box name → "checked" or not.
using Fields = QMap<QString, QString>;

// What a case opens: a window's add, a panel's button, or a dialog alone.
enum class Opener { Rates, Rooms, Programmes, ExtraServices, Property, PayTypes, Numbering, Payment, Refund, Stay };

int count(const QString &table)
{
    // SQL cannot bind a table name as a parameter, so the name goes into the text. It comes from
    // the rows of refused_data.
    return value(QStringLiteral("select count(*) from %1").arg(table)).toInt();
}

// The fields with one of them typed otherwise.
Fields with(Fields fields, const QString &field, const QString &text)
{
    // The map came in by value, so the caller's base set stays as it was. A name the map lacks is
    // added rather than reported; a misspelt one shows up in type(), where no widget is found for
    // it.
    fields[field] = text;
    return fields;
}

// Fields are set in the map's key order, not in the order a row lists them: ndsLineEdit is filled
// before noNdsCheckBox is unticked. Widgets the map does not name keep whatever the dialog opened
// with.
void type(QWidget *dialog, const Fields &fields)
{
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (auto *line = dialog->findChild<QLineEdit *>(it.key())) {
            line->setText(it.value());
            continue;
        }
        if (auto *box = dialog->findChild<QCheckBox *>(it.key())) {
            // Any text other than "checked" unticks the box, which is why rows write "" for it.
            box->setChecked(it.value() == QLatin1String("checked"));
            continue;
        }
        auto *combo = dialog->findChild<QComboBox *>(it.key());
        // A failed check returns from this helper alone. The failure is recorded, but the callback
        // in refused still presses OK and rejects a dialog that stays open, so the run does not
        // hang on it.
        QVERIFY2(combo, qPrintable(it.key()));
        // Sets the text without choosing an item from the list, so a number that is no room, such
        // as "abc", can be entered.
        combo->setEditText(it.value());
    }
}

} // namespace

// Qt Test passes column values through QVariant, so both types must be declared for addColumn and
// QFETCH. The macro has to stand at global scope, hence after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Opener)
Q_DECLARE_METATYPE(Fields)

// Input that cannot be right is refused in the dialog with a message in its own
// words, and nothing is stored.
class TestBadInputs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refused_data();
    void refused();

private:
    // Opens the dialog the case names, as the user does.
    void open(Opener opener);

    // A member, so that the logged-in user outlives initTestCase and lasts through the rows that
    // follow.
    std::unique_ptr<LoggedUser> user;
    // Id of the person inserted by initTestCase, 0 until then. The payment, refund and stay cases
    // open the panel for this person.
    int person = 0;
};

void TestBadInputs::initTestCase()
{
    QVERIFY(TestDatabase::open());
    // Order matters: unit 701 comes before the room that names it, and room and rate before the
    // mapping that joins them. The rate takes the lowest formula id already in the database.
    // Programme 801 carries 5, the external id that the duplicate case types again.
    const QStringList fixture{
        "insert into org_info values(701, 'Главное', null, null, null, null, null, null, null, null)",
        "insert into rooms values(901, '101', 2, 2, null, null, 701)",
        "insert into rates values(951, 'Место', 'Место', 1500, 100, '2024-01-01', '2099-12-31', 1, true, null, null,"
        " null, (select min(id) from checkout_formulas))",
        "insert into rate_room_mappings values(951, 901)",
        "insert into pay_type values (61, 'Наличные', 1, null, '2020-01-01', '2099-12-31', null)",
        "insert into pay_type values (62, 'Возврат наличными', -1, null, '2020-01-01', '2099-12-31', null)",
        "insert into learning_progs values (801, 'Сварка', 72, 5, false, null, false, null)",
    };
    // The first statement that fails stops the set-up with its own SQL as the message. After a
    // failed initTestCase Qt Test does not run the test functions, so no case meets half a
    // fixture.
    for (const QString &statement : fixture)
        QVERIFY2(run(statement).isActive(), qPrintable(statement));
    person = value("insert into ph_person (surname, name, fname, gender, indx, bill_num, org_id) values"
                   " ('Проверкин', 'Пётр', 'Петрович', true, '000000', 3, 701) returning id")
                 .toInt();
    QVERIFY(person > 0);
    // A stay already stored: the owner writes it, as the loading scripts do.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("insert into accommodation (whom, room, dat_in, dat_out, rate)"
                                                    " values (:whom, 901, '2024-05-10 14:00', '2024-05-11 12:00', 951)"),
                                     {{":whom", person}}));
    user = std::make_unique<LoggedUser>();
    QVERIFY(user->isLoggedIn());
    for (const char *node : {"ph_person", "accm_payments", "rates", "rooms", "curriculums", "extra_usl",
                             "property", "pay_type", "numeration"})
        QVERIFY2(user->grant(QString::fromLatin1(node), true, true), node);
    LoginStateManager::instance()->setOrganizationInfo(*OrganizationInfos::instance()->byId(Unit, false));
    // 3 June 2024 lies inside the periods of the fixture's rate and pay types, which run to the
    // end of 2099, and after the stored stay, which ended on 11 May. A fixed time keeps the
    // results from depending on the day of the run.
    Clock::set(QDateTime(QDate(2024, 6, 3), QTime(10, 0)));
}

void TestBadInputs::refused_data()
{
    // Every row must stream its values in this order and with these types.
    QTest::addColumn<Opener>("opener");
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<QString>("table"); // where nothing may be stored
    QTest::addColumn<QString>("message"); // empty: accepted and stored

    // The same roads with good input store, so the refusals below are the dialogs' own.
    QTest::newRow("rate: good input stored") << Opener::Rates << Fields{{"nameLineEdit", "Койка"}, {"typeLineEdit", "Место"},
        {"costLineEdit", "0.00"}, {"hourCostLineEdit", "0.00"}, {"sizeLineEdit", "0"}, {"baseLineEdit", "Приказ"}}
                                             << "rates" << "";
    QTest::newRow("room: one place stored") << Opener::Rooms
        << Fields{{"numberLineEdit", "102"}, {"floorLineEdit", "1"}, {"sizeLineEdit", "1"}} << "rooms" << "";
    QTest::newRow("payment: good input stored") << Opener::Payment << Fields{{"amountLineEdit", "100,50"}}
                                                << "payments" << "";
    QTest::newRow("stay: a listed room stored") << Opener::Stay << Fields{{"numberComboBox", "101"}}
                                                << "accommodation" << "";
    // The most a money column holds (numeric(12,2)), and a VAT of all the price, are stored.
    QTest::newRow("payment: ten digits of roubles stored") << Opener::Payment
                                                           << Fields{{"amountLineEdit", "9 999 999 999,99"}}
                                                           << "payments" << "";
    QTest::newRow("pay type: ten digits of roubles stored")
        << Opener::PayTypes << Fields{{"nameLineEdit", "Контракт"}, {"contractPriceLineEdit", "9999999999"}}
        << "pay_type" << "";
    QTest::newRow("extra service: VAT of 100 stored")
        << Opener::ExtraServices
        << Fields{{"nameLineEdit", "Стирка"}, {"unitLineEdit", "кг"}, {"rateLineEdit", "9999999999.99"},
                  {"baseLineEdit", "Приказ"}, {"noNdsCheckBox", ""}, {"ndsLineEdit", "100"}}
        << "extra_usl" << "";

    // Every amount field refuses for the same reasons, each in the field's name.
    const QString wrong = QStringLiteral("Сумма в поле «%1» указана неверно: %2!");
    // A leading minus is allowed by this text, so "-100.00" counts as a well-formed amount and
    // gets the field's own "not less than zero" message, while "1500р" and "120 руб." get this
    // one.
    const QString signs = QStringLiteral("допустимы только цифры, минус в начале, «,» или «.» перед копейками и "
                                         "пробелы между группами из трёх цифр");
    // Ordinary number parsing would read "1e2" as 100, so it has a reason of its own instead of
    // being taken for a hundred.
    const QString exponent = QStringLiteral("запись с порядком («e») не принимается, введите сумму цифрами");
    // "12,345" belongs here: the comma is a decimal mark, not a thousands separator, so three
    // decimals follow it. "400.555" fails the same way with a point.
    const QString thirdDecimal = QStringLiteral("больше двух знаков после запятой");
    // numeric(12,2) keeps twelve digits, two of them after the point, which leaves ten for
    // roubles. The payment rows stand on both sides of the limit: 9 999 999 999,99 is stored, and
    // 10000000000, one kopeck more, is refused.
    const QString beyondColumn =
        QStringLiteral("Сумма в поле «%1» больше 9999999999.99: такая сумма не поместится в базе данных!");
    // A stay's sum is its days times a rate's cost: the cost is bounded below a money column.
    const QString beyondRate = QStringLiteral("Сумма в поле «%1» больше 273597.81: суммы, которые из неё считаются, "
                                              "не поместятся в базе данных!");
    // A complete and valid rate. The rows below replace one field of it at a time, so a refusal
    // can be put down to that field.
    const Fields rate{{"nameLineEdit", "Место"}, {"typeLineEdit", "Место"}, {"costLineEdit", "1500.00"},
                      {"hourCostLineEdit", "100.00"}, {"sizeLineEdit", "2"}, {"baseLineEdit", "Приказ"}};
    auto withRate = [rate](const QString &field, const QString &text) { return with(rate, field, text); };
    QTest::newRow("rate: negative cost") << Opener::Rates << withRate("costLineEdit", "-100.00") << "rates"
                                         << "Стоимость должна быть не меньше нуля!";
    QTest::newRow("rate: a cost that is no amount") << Opener::Rates << withRate("costLineEdit", "1500р") << "rates"
                                                   << wrong.arg("Стоимость", signs);
    QTest::newRow("rate: an hourly cost with an exponent") << Opener::Rates << withRate("hourCostLineEdit", "1e2")
                                                          << "rates" << wrong.arg("Стоимость (Час)", exponent);
    QTest::newRow("rate: negative hourly cost") << Opener::Rates << withRate("hourCostLineEdit", "-5.00") << "rates"
                                                << "Стоимость часа должна быть не меньше нуля!";
    // 12345678901 is past both limits, the money column's and the rate's. The message must name
    // the lower one, 273597.81.
    QTest::newRow("rate: more roubles than the column holds")
        << Opener::Rates << withRate("costLineEdit", "12345678901") << "rates" << beyondRate.arg("Стоимость");
    QTest::newRow("rate: thirteen digits of hourly cost")
        << Opener::Rates << withRate("hourCostLineEdit", "1234567890123") << "rates"
        << beyondRate.arg("Стоимость (Час)");
    // Zero places are fine for a rate, as the first row stores one with "0", so -1 is the nearest
    // whole number refused. A room differs: it needs at least one.
    QTest::newRow("rate: negative number of places") << Opener::Rates << withRate("sizeLineEdit", "-1") << "rates"
                                                     << "Количество мест должно быть не меньше нуля!";
    // 0 is the value just under the least allowed, and 1 is stored by an earlier row. addRow
    // formats the name, so the two cases can be told apart in the report.
    for (const char *places : {"0", "-2"})
        QTest::addRow("room: %s places", places)
            << Opener::Rooms << Fields{{"numberLineEdit", "103"}, {"floorLineEdit", "1"}, {"sizeLineEdit", places}}
            << "rooms" << "Количество мест должно быть не меньше одного!";
    QTest::newRow("programme: negative volume")
        << Opener::Programmes << Fields{{"nameLineEdit", "Охрана труда"}, {"valueLineEdit", "-5"}} << "learning_progs"
        << "Объем должен быть не меньше нуля!";
    QTest::newRow("programme: an external id another programme has")
        << Opener::Programmes << Fields{{"nameLineEdit", "Охрана труда"}, {"valueLineEdit", "16"}, {"externalIdLineEdit", "5"}}
        << "learning_progs" << "ID ЕИС должен быть уникальным!";
    // The cost is tried with paidCheckBox ticked. By key order the cost is typed first and the box
    // ticked after it.
    QTest::newRow("programme: more roubles than the column holds")
        << Opener::Programmes
        << Fields{{"nameLineEdit", "Охрана труда"}, {"valueLineEdit", "16"}, {"paidCheckBox", "checked"},
                  {"costLineEdit", "12345678901"}}
        << "learning_progs" << beyondColumn.arg("Цена");
    // The base for the rows that spoil the VAT or the price; the empty text unticks noNdsCheckBox,
    // so a VAT is given.
    const Fields service{{"nameLineEdit", "Стирка"}, {"unitLineEdit", "кг"}, {"rateLineEdit", "120.00"},
                         {"baseLineEdit", "Приказ"}, {"noNdsCheckBox", ""}, {"ndsLineEdit", "20"}};
    auto withService = [service](const QString &field, const QString &text) { return with(service, field, text); };
    QTest::newRow("extra service: thirteen digits of price")
        << Opener::ExtraServices << withService("rateLineEdit", "1234567890123") << "extra_usl"
        << beyondColumn.arg("Тариф");
    QTest::newRow("extra service: negative VAT") << Opener::ExtraServices << withService("ndsLineEdit", "-1")
                                                 << "extra_usl" << "НДС должен быть от 0 до 100!";
    // 100.01 is just over the 100 that an earlier row stores, so the two rows together fix the
    // upper bound as inclusive.
    QTest::newRow("extra service: VAT over all the price")
        << Opener::ExtraServices << withService("ndsLineEdit", "100.01") << "extra_usl"
        << "НДС должен быть от 0 до 100!";
    // This row and the next name neither VAT widget, so those stay as the dialog opens them and
    // the price is the one wrong value.
    QTest::newRow("extra service: negative price")
        << Opener::ExtraServices
        << Fields{{"nameLineEdit", "Стирка"}, {"unitLineEdit", "кг"}, {"rateLineEdit", "-120.00"}, {"baseLineEdit", "Приказ"}}
        << "extra_usl" << "Цена должна быть не меньше нуля!";
    QTest::newRow("extra service: a price that is no amount")
        << Opener::ExtraServices
        << Fields{{"nameLineEdit", "Стирка"}, {"unitLineEdit", "кг"}, {"rateLineEdit", "120 руб."}, {"baseLineEdit", "Приказ"}}
        << "extra_usl" << wrong.arg("Тариф", signs);
    QTest::newRow("property: negative cost")
        << Opener::Property << Fields{{"nameLineEdit", "Утюг"}, {"numberLineEdit", "17"}, {"costLineEdit", "-1.00"}}
        << "property" << "Стоимость должна быть не меньше нуля!";
    QTest::newRow("property: three decimals")
        << Opener::Property << Fields{{"nameLineEdit", "Утюг"}, {"numberLineEdit", "17"}, {"costLineEdit", "12,345"}}
        << "property" << wrong.arg("Стоимость", thirdDecimal);
    QTest::newRow("property: thirteen digits of cost")
        << Opener::Property
        << Fields{{"nameLineEdit", "Утюг"}, {"numberLineEdit", "17"}, {"costLineEdit", "1234567890123"}}
        << "property" << beyondColumn.arg("Стоимость");
    QTest::newRow("pay type: negative contract price")
        << Opener::PayTypes << Fields{{"nameLineEdit", "Контракт"}, {"contractPriceLineEdit", "-1"}} << "pay_type"
        << "Цена контракта должна быть не меньше нуля!";
    // The price is kept in a double column, but it is an amount as the payments against it are.
    QTest::newRow("pay type: more roubles than a money column holds")
        << Opener::PayTypes << Fields{{"nameLineEdit", "Контракт"}, {"contractPriceLineEdit", "12345678901"}}
        << "pay_type" << beyondColumn.arg("Цена контракта");
    QTest::newRow("receipt numbering: start at 0") << Opener::Numbering << Fields{{"numberLineEdit", "0"}}
                                                   << "receipt_num" << "Номер должен быть больше нуля!";
    QTest::newRow("receipt numbering: start below 0") << Opener::Numbering << Fields{{"numberLineEdit", "-5"}}
                                                      << "receipt_num" << "Номер должен быть больше нуля!";
    // The draws need room to go on before the integer's end.
    QTest::newRow("receipt numbering: start past the last")
        << Opener::Numbering << Fields{{"numberLineEdit", "2000000001"}} << "receipt_num"
        << "Номер должен быть не больше 2000000000!";
    // One more than a signed 32-bit integer can hold (2147483647). It must meet the same
    // upper-bound message as 2000000001, not one about the number being too small. The limit
    // leaves 147483647 numbers before the integer's end.
    QTest::newRow("receipt numbering: start past the integer")
        << Opener::Numbering << Fields{{"numberLineEdit", "2147483648"}} << "receipt_num"
        << "Номер должен быть не больше 2000000000!";
    QTest::newRow("payment: no amount") << Opener::Payment << Fields{{"amountLineEdit", ""}} << "payments"
                                        << "Сумма оплаты должна быть заполнена!";
    // Empty and zero are told apart: "" means nothing was filled in, while "0,00" is a well-formed
    // amount that happens to be zero.
    QTest::newRow("payment: zero amount") << Opener::Payment << Fields{{"amountLineEdit", "0,00"}} << "payments"
                                          << "Сумма оплаты должна быть отлична от нуля!";
    QTest::newRow("payment: more roubles than the column holds")
        << Opener::Payment << Fields{{"amountLineEdit", "10000000000"}} << "payments" << beyondColumn.arg("Оплачено");
    QTest::newRow("payment: negative amount")
        << Opener::Payment << Fields{{"amountLineEdit", "-100"}} << "payments"
        << "Сумма оплаты вводится положительным числом: деньги возвращаются способом оплаты возврата!";
    QTest::newRow("payment: a third decimal") << Opener::Payment << Fields{{"amountLineEdit", "400.555"}} << "payments"
                                              << wrong.arg("Оплачено", thirdDecimal);
    // Same button, dialog and widget as the payment row above. Only the pay type differs, and with
    // it the field's name in the message: «Сумма возврата» in place of «Оплачено».
    QTest::newRow("refund: a third decimal") << Opener::Refund << Fields{{"amountLineEdit", "400.555"}} << "payments"
                                             << wrong.arg("Сумма возврата", thirdDecimal);
    QTest::newRow("refund: no amount") << Opener::Refund << Fields{{"amountLineEdit", ""}} << "payments"
                                       << "Сумма возврата должна быть заполнена!";
    QTest::newRow("stay: a room number that is no room") << Opener::Stay << Fields{{"numberComboBox", "abc"}}
                                                         << "accommodation" << "Номер должен быть выбран!";
}

void TestBadInputs::refused()
{
    QFETCH(Opener, opener);
    QFETCH(Fields, fields);
    QFETCH(QString, table);
    QFETCH(QString, message);

    const int rows = count(table);
    // The row count alone would miss a record changed in place, so the text of the whole table is
    // kept as well. An empty table gives an SQL null, read as an empty string both before and
    // after.
    const QString stored = value(QStringLiteral("select string_agg(t::text, ';') from %1 t").arg(table)).toString();
    MessageRecorder boxes;
    bool stayedOpen = false;
    ModalDriver driver;
    // Must be registered before open is called, because open returns after the dialog has closed.
    // The callback works on this function's locals by reference, and they outlive that call.
    driver.onNextModal([&](QWidget *modal) {
        // The pay type is a record and not text, so it cannot travel in fields. It is chosen
        // before typing: 61 for a payment, 62 for a refund.
        if (opener == Opener::Payment || opener == Opener::Refund)
            dynamic_cast<PaymentPayTypeSelectorEdit *>(modal->findChild<AbstractSelectorEdit *>("payTypeSelector"))
                ->setSelected(PayTypes::instance()->byId(opener == Opener::Payment ? Cash : GivenBack, true));
        type(modal, fields);
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        // Read straight after the click: a dialog that accepted its input is hidden by now, one
        // that refused is still visible.
        stayedOpen = modal->isVisible();
        // A refusing dialog has to be closed by hand, or its modal loop would keep open from
        // returning.
        if (stayedOpen)
            qobject_cast<QDialog *>(modal)->reject();
    });
    open(opener);

    // Tells a dialog that never came up from one that came up and closed; both leave stayedOpen
    // false.
    QVERIFY(driver.acted());
    if (message.isEmpty()) {
        QCOMPARE(boxes.count(), 0);
        QVERIFY(!stayedOpen);
        // Exactly one more than just before this case, whatever earlier accepted rows have left in
        // the table.
        QCOMPARE(count(table), rows + 1);
        return;
    }
    QVERIFY(stayedOpen);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Ошибка"));
    QCOMPARE(boxes.lastText(), message);
    QCOMPARE(count(table), rows);
    QCOMPARE(value(QStringLiteral("select string_agg(t::text, ';') from %1 t").arg(table)).toString(), stored);
}

// The windows live on the stack and handleAdd is called last, after permissions and data are
// loaded. By the time it returns the driver's callback has done its work, so the window can go and
// the next case starts with a new one.
void TestBadInputs::open(Opener opener)
{
    switch (opener) {
    case Opener::Rates: {
        RatesWidget window;
        window.handlePermissionUpdate();
        window.handleUpdate();
        window.handleAdd();
        return;
    }
    case Opener::Rooms: {
        RoomsWidget window;
        window.handlePermissionUpdate();
        window.handleUpdate();
        window.handleAdd();
        return;
    }
    case Opener::Programmes: {
        CurriculumsWidget window;
        window.handlePermissionUpdate();
        window.handleUpdate();
        window.handleAdd();
        return;
    }
    case Opener::ExtraServices: {
        ExtraServicesWidget window;
        window.handlePermissionUpdate();
        window.handleUpdate();
        window.handleAdd();
        return;
    }
    case Opener::Property: {
        PropertyWidget window;
        window.handlePermissionUpdate();
        window.handleUpdate();
        window.handleAdd();
        return;
    }
    case Opener::PayTypes: {
        PayTypesWidget window;
        window.handlePermissionUpdate();
        window.handleUpdate();
        window.handleAdd();
        return;
    }
    case Opener::Numbering: {
        ReceiptsNumerationDialog dialog;
        dialog.exec();
        return;
    }
    case Opener::Payment:
    case Opener::Refund:
    case Opener::Stay: {
        AccommodationWidget panel;
        // Has to outlive the click below, since the writeRequested handler captures it by
        // reference and hands the same person back to the panel.
        const Person stored = *Persons::instance()->byId(person, true);
        panel.setPerson(stored);
        // The card's part: it writes the person and hands it back inside the request.
        connect(&panel, &AccommodationWidget::writeRequested, &panel, [&] { panel.setPerson(stored); });
        // Payment and refund share one button; refused makes the difference by the pay type it
        // selects in the dialog.
        const char *button = opener == Opener::Stay ? "accommodationAddButton" : "paymentAddButton";
        auto *add = panel.findChild<QPushButton *>(QLatin1String(button));
        // A disabled button ignores click(), so without this check the case would fail later and
        // less clearly, as a driver that never acted.
        QVERIFY(add->isEnabled());
        add->click();
        return;
    }
    }
}

// Creates the QApplication that widgets need and runs the slots. The moc output is included
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestBadInputs)
#include "tst_badinputs.moc"
