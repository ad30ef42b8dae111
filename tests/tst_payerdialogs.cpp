/*
 * Checks that the organisation and pay-type dialogs show what they are given and return what they
 * show. A test usually stores or makes an entity, fills a dialog through fromIndex with a table
 * model's row or through fromEntity, and compares what toEntity gives back. Validation is tested
 * through validate() or by running the dialog and pressing OK. One district, two regions and one
 * payer are created at the start and shared. Between tests only the recorded messages are cleared,
 * so organisations and pay types stored by one test are still there for the next and must be
 * looked up by id.
 */
#include "data/districts.h"
#include "data/organizations.h"
#include "data/paytypes.h"
#include "data/regions.h"
#include "editors/organizationsdialog.h"
#include "editors/paytypesdialog.h"
#include "framework/repositorytablemodel.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "modelcheck.h"
#include "pickers/organizationselectoredit.h"
#include "pickers/regionselectoredit.h"
#include "testdatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using OptionalCode = std::optional<QString>;
// Lets a data column hold an absent code, which the tests keep apart from an empty string.
Q_DECLARE_METATYPE(OptionalCode)

// The organisation and pay-type edit dialogs, which hold picker fields, on the real server.
class TestPayerDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Clears messages and nothing else. A test here must not rely on an empty table or on a row's
    // position.
    void init();

    void organizationRoundTrip_data();
    void organizationRoundTrip();
    void organizationClear();
    void organizationEditAfterEdit();
    void organizationValidation_data();
    void organizationValidation();
    void organizationGoneRegionIsNoPick();
    void organizationCodeField_data();
    void organizationCodeField();
    void organizationEditKeepsFullNameAndAddress();

    void payTypeAttributes();
    void payTypeDefaults();
    void payTypeRoundTrip_data();
    void payTypeRoundTrip();
    void payTypeGonePayerCleared();
    void payTypeEditAfterEdit();
    void payTypeValidation();
    void payTypePrice_data();
    void payTypePrice();

private:
    // Filled whenever a message is shown; okMessages reads all that has gathered since the last
    // clear.
    MessageRecorder boxes;
    // The three entities below get their ids in initTestCase and are then just read or copied. The
    // payer belongs to region; tests use otherRegion where a region left over from the payer has
    // to be noticed.
    Region region;
    Region otherRegion;
    Organization payer;
};

namespace {

// Finds a widget by type and object name together and gives null when none fits. The names used in
// the tests must therefore follow the object names set in the dialogs.
template<typename T>
T *child(QWidget *dialog, const char *name)
{
    return dialog->findChild<T *>(QLatin1String(name));
}

QLineEdit *edit(QWidget *dialog, const char *name)
{
    return child<QLineEdit>(dialog, name);
}

// The row of the entity in a model that was filled with it.
template<typename T>
QModelIndex rowOf(RepositoryTableModel<T> &model, const T &entity)
{
    // Nothing is read from the server here, so the entity may be unsaved or name a region or payer
    // that does not exist.
    model.setEntries({entity});
    return model.index(0, 0);
}

// The stored row as the list window reads it.
template<typename T>
QModelIndex storedRow(RepositoryTableModel<T> &model, int id)
{
    // Loads the model from the repository, then searches by id, since rows of other tests may
    // stand before or after the wanted one.
    model.select();
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.entries.at(row).getId() == id)
            return model.index(row, 0);
    }
    // An id that is not found gives an invalid index, not the first row.
    return QModelIndex();
}

// Presses OK on the running dialog, records whether it stayed open, then cancels it.
QStringList okMessages(QDialog &dialog, const MessageRecorder &boxes, bool &stayedOpen)
{
    ModalDriver driver;
    // The handler has to be set before exec(), which does not return until the dialog closes.
    driver.onNextModal([&](QWidget *modal) {
        child<QDialogButtonBox>(modal, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        // A dialog that accepts is hidden by the click itself, so being visible right afterwards
        // means that OK was refused.
        stayedOpen = modal->isVisible();
        // A refused dialog would keep exec() running for ever, so it is cancelled once its state
        // is recorded.
        if (stayedOpen)
            child<QDialogButtonBox>(modal, "buttonBox")->button(QDialogButtonBox::Cancel)->click();
    });
    dialog.exec();
    QStringList texts;
    // Each message becomes title, colon, text, as in "Ошибка:Имя не должно быть пустым!". Messages
    // from before the call are included unless the caller has cleared them.
    for (const Messages::Shown &shown : boxes.shown())
        texts << shown.title + QLatin1Char(':') + shown.text;
    return texts;
}

} // namespace

// The order follows the ids: create gives the district its id, the regions are built with it, and
// the payer is built with a stored region. Each starts with id -1, meaning not stored yet.
void TestPayerDialogs::initTestCase()
{
    QVERIFY(TestDatabase::open());
    District district(QStringLiteral("Центральный"), -1);
    QVERIFY(Districts::instance()->create(district));
    region = Region(QStringLiteral("Тульская"), 71, district.getId(), -1);
    otherRegion = Region(QStringLiteral("Орловская"), 57, district.getId(), -1);
    QVERIFY(Regions::instance()->create(region));
    QVERIFY(Regions::instance()->create(otherRegion));
    payer = Organization(QStringLiteral("Завод"), QStringLiteral("0100"), region, QDate(9999, 12, 31),
                         QStringLiteral("ОАО «Завод»"), QStringLiteral("Тула"), QStringLiteral("7100000000"), false,
                         -1);
    QVERIFY(Organizations::instance()->create(payer));
}

void TestPayerDialogs::init()
{
    boxes.clear();
}

// The first row fills all the texts; the second leaves out code, full name and address and sets
// the archive mark.
void TestPayerDialogs::organizationRoundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code"); // empty for none
    QTest::addColumn<bool>("archive");
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QString>("addr");
    QTest::newRow("full") << QStringLiteral("Фабрика") << QStringLiteral("0200") << false
                          << QStringLiteral("ЗАО «Фабрика»") << QStringLiteral("Орёл, ул. Ленина, 1");
    QTest::newRow("no code, archived") << QStringLiteral("Артель") << QString() << true << QString() << QString();
}

void TestPayerDialogs::organizationRoundTrip()
{
    QFETCH(QString, name);
    QFETCH(QString, code);
    QFETCH(bool, archive);
    QFETCH(QString, fullName);
    QFETCH(QString, addr);
    // The table writes a missing code as an empty string; the entity needs std::nullopt for it.
    const std::optional<QString> storedCode = code.isEmpty() ? std::nullopt : std::optional<QString>(code);
    // The end date 2030 is chosen to differ from the 9999-12-31 that the dialog returns, so the
    // check can tell a fixed date from a copied one.
    Organization stored(name, storedCode, otherRegion, QDate(2030, 1, 1), fullName, addr,
                        QStringLiteral("5700000000"), archive, -1);
    QVERIFY(Organizations::instance()->create(stored));

    OrganizationsDialog dialog;
    RepositoryTableModel<Organization> model(Organizations::instance());
    const auto tester = checkModel(&model);
    // Shared by both ways of filling the dialog. A failed QCOMPARE leaves the lambda and not the
    // test: the failure is recorded and the second fill still runs.
    auto check = [&](const Organization &read) {
        // The dialog does not pass on the id of the row it was filled from. Whoever saves the
        // result as an edit has to set it.
        QCOMPARE(read.getId(), -1);
        QCOMPARE(read.getName(), name);
        QCOMPARE(read.getCode(), storedCode);
        QCOMPARE(read.getRegionId(), otherRegion.getId());
        QCOMPARE(read.getInn(), QStringLiteral("5700000000"));
        QCOMPARE(read.getArchive(), archive);
        QCOMPARE(read.getFullName(), fullName);
        QCOMPARE(read.getAddr(), addr);
        QCOMPARE(read.getEndDate(), QDate(9999, 12, 31)); // whatever it was
    };
    dialog.fromIndex(storedRow(model, stored.getId()));
    check(dialog.toEntity());
    // Looks at the picker itself: it must hold the region with its name, not just the id that
    // toEntity returns.
    QCOMPARE(child<RegionSelectorEdit>(&dialog, "regionSelector")->selected->getName(), otherRegion.getName());
    // Clearing in between keeps values from the first fill from satisfying the second check.
    dialog.clear();
    dialog.fromEntity(stored);
    check(dialog.toEntity());
}

void TestPayerDialogs::organizationClear()
{
    OrganizationsDialog dialog;
    // Filled first, so that clear has a name, code, INN, full name, address and region to remove.
    dialog.fromEntity(payer);
    dialog.clear();
    const Organization cleared = dialog.toEntity();
    QCOMPARE(cleared.getName(), QString());
    // A cleared code is absent, not an empty string, while the other texts become empty.
    QCOMPARE(cleared.getCode(), std::nullopt);
    QCOMPARE(cleared.getInn(), QString());
    QVERIFY(!cleared.getArchive());
    QCOMPARE(cleared.getFullName(), QString());
    QCOMPARE(cleared.getAddr(), QString());
    // Without a pick the entity reports region id -1, and the picker holds no region at all.
    QCOMPARE(cleared.getRegionId(), -1);
    QVERIFY(!child<RegionSelectorEdit>(&dialog, "regionSelector")->selected);
    QVERIFY(!child<QCheckBox>(&dialog, "archivedCheckBox")->isChecked());
}

void TestPayerDialogs::organizationEditAfterEdit()
{
    OrganizationsDialog dialog;
    dialog.fromEntity(payer);
    // The payer is not archived, so the box is ticked by hand; otherwise a fill that forgot the
    // box would go unnoticed.
    child<QCheckBox>(&dialog, "archivedCheckBox")->setChecked(true);
    // Nearly everything is missing in this row, and each gap must overwrite what the payer left in
    // the dialog. Its id 9 is made up, and the row is not stored.
    const Organization bare(QStringLiteral("Голая"), std::nullopt, otherRegion, QDate(), QString(), QString(),
                            QString(), false, 9);
    RepositoryTableModel<Organization> model(Organizations::instance());
    const auto tester = checkModel(&model);
    dialog.fromIndex(rowOf(model, bare));
    const Organization read = dialog.toEntity();
    QCOMPARE(read.getName(), QStringLiteral("Голая"));
    QCOMPARE(read.getCode(), std::nullopt);
    QCOMPARE(read.getInn(), QString());
    QVERIFY(!read.getArchive());
    QCOMPARE(read.getFullName(), QString());
    QCOMPARE(read.getAddr(), QString());
    QCOMPARE(read.getRegionId(), otherRegion.getId());
}

// regionId has three cases: 1 picks the stored region, 0 leaves the picker alone and -1 picks a
// default Region, which must fail just as no pick does.
void TestPayerDialogs::organizationValidation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("regionId"); // 0 for no pick
    QTest::addColumn<QString>("message"); // empty when valid
    // With both missing, only the name is reported, so the name is checked before the region.
    QTest::newRow("nothing") << QString() << 0 << QStringLiteral("Имя должно быть заполнено!");
    QTest::newRow("region, no name") << QString() << 1 << QStringLiteral("Имя должно быть заполнено!");
    QTest::newRow("name, no region") << QStringLiteral("Новая") << 0 << QStringLiteral("Регион должнен быть выбран!");
    QTest::newRow("name, empty region") << QStringLiteral("Новая") << -1
                                        << QStringLiteral("Регион должнен быть выбран!");
    // A name of two blanks passes: the check asks for a non-empty text and does not trim it.
    QTest::newRow("blanks and region") << QStringLiteral("  ") << 1 << QString();
}

void TestPayerDialogs::organizationValidation()
{
    QFETCH(QString, name);
    QFETCH(int, regionId);
    QFETCH(QString, message);
    OrganizationsDialog dialog;
    dialog.clear();
    edit(&dialog, "nameLineEdit")->setText(name);
    auto *regionField = child<RegionSelectorEdit>(&dialog, "regionSelector");
    if (regionId > 0)
        regionField->setSelected(region);
    else if (regionId < 0)
        regionField->setSelected(Region());
    bool stayedOpen = false;
    const QStringList shown = okMessages(dialog, boxes, stayedOpen);
    // The dialog must stay open exactly when a message is expected, and the comparison below
    // allows no further message.
    QCOMPARE(stayedOpen, !message.isEmpty());
    QCOMPARE(shown, message.isEmpty() ? QStringList() : QStringList{QStringLiteral("Ошибка:") + message});
    QCOMPARE(edit(&dialog, "nameLineEdit")->text(), name); // the input is kept
}

// A row whose region is gone fills an empty region, which does not pass.
void TestPayerDialogs::organizationGoneRegionIsNoPick()
{
    OrganizationsDialog dialog;
    RepositoryTableModel<Organization> model(Organizations::instance());
    const auto tester = checkModel(&model);
    // Region 999999 is not stored, so the picker cannot find it by id.
    dialog.fromIndex(rowOf(model, Organization(QStringLiteral("Сирота"), std::nullopt, 999999, QDate(), QString(),
                                               QString(), QString(), false, 5)));
    auto *regionField = child<RegionSelectorEdit>(&dialog, "regionSelector");
    // The picker does hold a Region object, but with id -1. Testing for presence alone would let
    // this row pass, so validation has to reject it by the id.
    QVERIFY(regionField->selected);
    QCOMPARE(regionField->selected->getId(), -1);
    QVERIFY(!dialog.validate());
    QCOMPARE(dialog.getValidationError(), QStringLiteral("Регион должнен быть выбран!"));
}

// Each row gives the keys typed, the text the field keeps and the code that toEntity returns.
void TestPayerDialogs::organizationCodeField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<OptionalCode>("stored");
    QTest::newRow("four digits") << QStringLiteral("0123") << QStringLiteral("0123")
                                 << std::optional<QString>(QStringLiteral("0123"));
    // Of "123456" the first four digits stay and the other keys have no effect.
    QTest::newRow("fifth digit refused") << QStringLiteral("123456") << QStringLiteral("1234")
                                         << std::optional<QString>(QStringLiteral("1234"));
    // Characters are refused one at a time, so " 1a 2-" leaves "12" and the digit after a refused
    // letter still counts.
    QTest::newRow("letters and blanks refused") << QStringLiteral(" 1a 2-") << QStringLiteral("12")
                                                << std::optional<QString>(QStringLiteral("12"));
    // An empty field means no code at all, not an empty one.
    QTest::newRow("nothing") << QString() << QString() << std::optional<QString>();
}

void TestPayerDialogs::organizationCodeField()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(OptionalCode, stored);
    OrganizationsDialog dialog;
    QLineEdit *code = edit(&dialog, "codeLineEdit");
    // The text is typed key by key so that the field can refuse single characters, as it would for
    // a user.
    QTest::keyClicks(code, typed);
    QCOMPARE(code->text(), shown);
    QCOMPARE(dialog.toEntity().getCode(), stored);
    // What the field lets through, the server stores.
    Organization organization = dialog.toEntity();
    // The dialog was given neither name nor region, so both are added before storing. The typed
    // text in the name tells the stored rows apart.
    organization.setName(QStringLiteral("Код ") + typed);
    organization.setRegion(region);
    QVERIFY(Organizations::instance()->create(organization));
    QCOMPARE(boxes.count(), 0);
}

// An edit through the dialog writes every column; the full name and address
// it has no fields for stay as stored.
void TestPayerDialogs::organizationEditKeepsFullNameAndAddress()
{
    Organization stored(QStringLiteral("Комбинат"), QStringLiteral("0300"), region, QDate(2025, 1, 1),
                        QStringLiteral("ПАО «Комбинат»"), QStringLiteral("Тула, пр. Ленина, 5"), QString(), false, -1);
    QVERIFY(Organizations::instance()->create(stored));
    OrganizationsDialog dialog;
    RepositoryTableModel<Organization> model(Organizations::instance());
    const auto tester = checkModel(&model);
    dialog.fromIndex(storedRow(model, stored.getId()));
    // One field is edited, yet the update writes the whole entity, so the dialog has to carry the
    // values it does not show.
    edit(&dialog, "nameLineEdit")->setText(QStringLiteral("Комбинат-2"));
    Organization edited = dialog.toEntity();
    // toEntity returns id -1; without the stored id the update would not be aimed at this row.
    edited.setId(stored.getId());
    QVERIFY(Organizations::instance()->update(edited));
    const Organization read = *Organizations::instance()->byId(stored.getId(), false);
    QCOMPARE(read.getName(), QStringLiteral("Комбинат-2"));
    QCOMPARE(read.getFullName(), QStringLiteral("ПАО «Комбинат»"));
    QCOMPARE(read.getAddr(), QStringLiteral("Тула, пр. Ленина, 5"));
    // The end date does not survive the edit: it was stored as 2025-01-01 and comes back as
    // 9999-12-31.
    QCOMPARE(read.getEndDate(), QDate(9999, 12, 31));
}

// The pay type's type is held in the item's data and differs from its position: item 0 gives 0,
// item 1 gives -1 and item 2 gives 1. Adding or moving an item must keep each text with its own
// number.
void TestPayerDialogs::payTypeAttributes()
{
    PayTypesDialog dialog;
    auto *box = child<QComboBox>(&dialog, "attributeComboBox");
    QCOMPARE(box->count(), 3);
    const QStringList texts{"Ожидает оплаты", "Возврат", "Оплата"};
    const QList<int> types{0, -1, 1};
    for (int item = 0; item < 3; ++item) {
        QCOMPARE(box->itemText(item), texts.at(item));
        QCOMPARE(box->itemData(item, Qt::UserRole).toInt(), types.at(item));
        box->setCurrentIndex(item);
        QCOMPARE(dialog.toEntity().getType(), types.at(item));
    }
    QVERIFY(child<OrganizationSelectorEdit>(&dialog, "payerSelector"));
}

void TestPayerDialogs::payTypeDefaults()
{
    PayTypesDialog dialog;
    // A new dialog opens with these two dates, and clear must bring back the same pair.
    QCOMPARE(child<QDateEdit>(&dialog, "startDateEdit")->date(), QDate(2022, 1, 1));
    QCOMPARE(child<QDateEdit>(&dialog, "endDateEdit")->date(), QDate(9999, 12, 31));
    // None of these values is a default, so each comparison after clear shows a field that was
    // really reset.
    dialog.fromEntity(PayType(QStringLiteral("Старый"), -1, payer, QDate(2020, 1, 1), QDate(2020, 2, 1), 99.0, 3));
    dialog.clear();
    const PayType cleared = dialog.toEntity();
    QCOMPARE(cleared.getName(), QString());
    QCOMPARE(cleared.getType(), 0);
    QCOMPARE(child<QComboBox>(&dialog, "attributeComboBox")->currentText(), QStringLiteral("Ожидает оплаты"));
    QVERIFY(!cleared.getPayer());
    QCOMPARE(cleared.getStartDate(), QDate(2022, 1, 1));
    QCOMPARE(cleared.getEndDate(), QDate(9999, 12, 31));
    QCOMPARE(edit(&dialog, "contractPriceLineEdit")->text(), QStringLiteral("0.00"));
    QCOMPARE(cleared.getContractCost(), 0.0);
}

void TestPayerDialogs::payTypeRoundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("withPayer");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("priceText");
    QTest::newRow("contract") << QStringLiteral("Договор") << 1 << true << QDate(2024, 1, 1) << QDate(2024, 12, 31)
                              << 12.5 << QStringLiteral("12.50");
    // The end date lies before the start date on purpose: the dialog and the server both take such
    // a pair unchanged.
    QTest::newRow("return, no payer") << QStringLiteral("Возврат") << -1 << false << QDate(2023, 5, 1)
                                      << QDate(2023, 4, 1) << 700.0 << QStringLiteral("700.00");
    QTest::newRow("awaiting") << QStringLiteral("Ожидание") << 0 << false << QDate(2022, 1, 1)
                              << QDate(9999, 12, 31) << 0.0 << QStringLiteral("0.00");
}

void TestPayerDialogs::payTypeRoundTrip()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(bool, withPayer);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(double, price);
    QFETCH(QString, priceText);
    // An absent payer is stored as no payer. The same row is later read through the model and also
    // given to the dialog directly.
    PayType stored(name, type, withPayer ? std::optional<Organization>(payer) : std::nullopt, start, end, price, -1);
    QVERIFY(PayTypes::instance()->create(stored));

    PayTypesDialog dialog;
    RepositoryTableModel<PayType> model(PayTypes::instance());
    const auto tester = checkModel(&model);
    // Besides the entity this reads the price field, which shows two decimals: 12.5 appears as
    // "12.50". It must run before the dialog is filled again.
    auto check = [&](const PayType &read) {
        QCOMPARE(read.getId(), -1);
        QCOMPARE(read.getName(), name);
        QCOMPARE(read.getType(), type);
        QCOMPARE(bool(read.getPayer()), withPayer);
        if (withPayer) {
            QCOMPARE(read.getPayer()->getId(), payer.getId());
            QCOMPARE(read.getPayer()->getName(), payer.getName());
        }
        QCOMPARE(read.getStartDate(), start);
        QCOMPARE(read.getEndDate(), end);
        QCOMPARE(read.getContractCost(), price);
        QCOMPARE(edit(&dialog, "contractPriceLineEdit")->text(), priceText);
    };
    // A payer left from an earlier fill must go when the row has none.
    dialog.fromEntity(PayType(QStringLiteral("Прежний"), 1, payer, QDate(2000, 1, 1), QDate(2000, 1, 2), 5, 1));
    // This row comes from a fresh read of the server, so storing and loading are covered as well
    // as the dialog.
    dialog.fromIndex(storedRow(model, stored.getId()));
    check(dialog.toEntity());
    dialog.clear();
    dialog.fromEntity(stored);
    check(dialog.toEntity());
}

void TestPayerDialogs::payTypeGonePayerCleared()
{
    PayTypesDialog dialog;
    // Puts a real payer in the picker first; otherwise an empty picker at the end would prove
    // nothing.
    dialog.fromEntity(PayType(QStringLiteral("Прежний"), 1, payer, QDate(2000, 1, 1), QDate(2000, 1, 2), 5, 1));
    RepositoryTableModel<PayType> model(PayTypes::instance());
    const auto tester = checkModel(&model);
    // This organisation was not stored: its id 999999 leads nowhere, although the object carries a
    // name.
    Organization gone(QStringLiteral("Исчезнувший"), std::nullopt, region, QDate(), QString(), QString(), QString(),
                      false, 999999);
    dialog.fromIndex(rowOf(model, PayType(QStringLiteral("Сирота"), 1, gone, QDate(2024, 1, 1), QDate(2024, 2, 1),
                                          1, 7)));
    // A payer that cannot be found leaves no pick, unlike a missing region, which leaves an empty
    // Region in its picker. A pay type may go without a payer, so nothing is reported.
    QVERIFY(!child<OrganizationSelectorEdit>(&dialog, "payerSelector")->selected);
    QVERIFY(!dialog.toEntity().getPayer());
    QCOMPARE(boxes.count(), 0);
}

void TestPayerDialogs::payTypeEditAfterEdit()
{
    PayTypesDialog dialog;
    RepositoryTableModel<PayType> model(PayTypes::instance());
    const auto tester = checkModel(&model);
    // Sets each field to a value that the second row changes, apart from the dates.
    dialog.fromEntity(PayType(QStringLiteral("Первый"), -1, payer, QDate(2020, 1, 1), QDate(2020, 2, 1), 5, 1));
    // A row without dates keeps the dates shown before (the edits take no invalid date).
    dialog.fromIndex(rowOf(model, PayType(QStringLiteral("Второй"), 1, std::optional<int>(), QDate(), QDate(), 7, 2)));
    const PayType read = dialog.toEntity();
    QCOMPARE(read.getName(), QStringLiteral("Второй"));
    QCOMPARE(read.getType(), 1);
    QVERIFY(!read.getPayer());
    QCOMPARE(read.getContractCost(), 7.0);
    // The date comes from the first row, 2020-01-01, and not from the dialog's default of
    // 2022-01-01. Call clear between edits if the old dates must not remain.
    QCOMPARE(read.getStartDate(), QDate(2020, 1, 1));
}

void TestPayerDialogs::payTypeValidation()
{
    PayTypesDialog dialog;
    dialog.clear();
    bool stayedOpen = false;
    // An empty name gives exactly one message and the dialog stays open.
    QCOMPARE(okMessages(dialog, boxes, stayedOpen), QStringList{"Ошибка:Имя не должно быть пустым!"});
    QVERIFY(stayedOpen);
    // Nothing but the name is checked: no payer, dates in reverse order.
    boxes.clear();
    // A single blank is enough for a name. The messages were cleared just before, because
    // okMessages would return the first run's message again.
    edit(&dialog, "nameLineEdit")->setText(QStringLiteral(" "));
    child<QDateEdit>(&dialog, "startDateEdit")->setDate(QDate(2025, 1, 1));
    child<QDateEdit>(&dialog, "endDateEdit")->setDate(QDate(2024, 1, 1));
    QCOMPARE(okMessages(dialog, boxes, stayedOpen), QStringList());
    QVERIFY(!stayedOpen);
}

// Whatever is typed stays in the field, also when it is refused. A text that cannot be taken as a
// price gives 0.0 from toEntity, so validate has to be asked before that value is used.
void TestPayerDialogs::payTypePrice_data()
{
    QTest::addColumn<QString>("typed"); // shown as typed, every character kept
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("refusal"); // the dialog's check, empty when it passes
    // The shared start of the messages about malformed input; %1 takes the reason.
    const QString wrong = QStringLiteral("Сумма в поле «Цена контракта» указана неверно: %1!");
    QTest::newRow("point") << QStringLiteral("1234.5") << 1234.5 << QString();
    QTest::newRow("comma") << QStringLiteral("12,5") << 12.5 << QString();
    // Three decimals are refused instead of rounded: 1.999 does not become 2.00.
    QTest::newRow("third decimal refused") << QStringLiteral("1.999") << 0.0
                                           << wrong.arg(QStringLiteral("больше двух знаков после запятой"));
    QTest::newRow("no exponent") << QStringLiteral("1e5") << 0.0
                                 << wrong.arg(QStringLiteral("запись с порядком («e») не принимается, введите сумму "
                                                             "цифрами"));
    // A negative price is read correctly as -50 and fails a separate check with its own message.
    QTest::newRow("negative") << QStringLiteral("-50") << -50.0
                              << QStringLiteral("Цена контракта должна быть не меньше нуля!");
    QTest::newRow("lone minus") << QStringLiteral("-") << 0.0
                                << wrong.arg(QStringLiteral("допустимы только цифры, минус в начале, «,» или «.» "
                                                            "перед копейками и пробелы между группами из трёх цифр"));
    // Ten digits before the point still fit, as the limit is 9999999999.99. One more digit,
    // 10000000000, goes over it and is refused.
    QTest::newRow("ten digits") << QStringLiteral("9999999999") << 9999999999.0 << QString();
    QTest::newRow("eleven digits") << QStringLiteral("10000000000") << 0.0
                                   << QStringLiteral("Сумма в поле «Цена контракта» больше 9999999999.99: такая сумма "
                                                     "не поместится в базе данных!");
}

// Under a Russian system locale the price still takes and shows a point.
void TestPayerDialogs::payTypePrice()
{
    QFETCH(QString, typed);
    QFETCH(double, stored);
    QFETCH(QString, refusal);
    // A default-constructed QLocale is the current default, kept here to be restored at the end.
    const QLocale system;
    // Set before the dialog is built, so its fields are created under a locale that writes
    // decimals with a comma.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    {
        PayTypesDialog dialog;
        edit(&dialog, "nameLineEdit")->setText(QStringLiteral("Контракт"));
        QLineEdit *price = edit(&dialog, "contractPriceLineEdit");
        // A new dialog may already show a price, and typed keys would be added to it.
        price->clear();
        QTest::keyClicks(price, typed);
        QCOMPARE(price->text(), typed);
        QCOMPARE(dialog.toEntity().getContractCost(), stored);
        // The verdict and the error text must agree: when validation passes, the error is empty.
        QCOMPARE(dialog.validate(), refusal.isEmpty());
        QCOMPARE(dialog.getValidationError(), refusal);
        // Filling from an entity must replace the typed text and show 1500.25 with a point and no
        // space between thousands, whatever the locale.
        dialog.fromEntity(PayType(QStringLiteral("Ц"), 1, std::optional<int>(), QDate(), QDate(), 1500.25, 1));
        QCOMPARE(price->text(), QStringLiteral("1500.25"));
    }
    // The default locale belongs to the whole process, so the next row and later tests need the
    // old one back.
    QLocale::setDefault(system);
}

// Supplies main() with the application object that the dialogs need before any widget is created.
QTEST_MAIN(TestPayerDialogs)
#include "tst_payerdialogs.moc"
