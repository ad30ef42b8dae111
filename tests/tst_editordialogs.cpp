/*
 * Checks three edit dialogs in two ways: filling them from a model row or an entity and reading
 * the result back through toEntity(), and pressing OK while exec() blocks. The districts created
 * once in initTestCase() are shared by the region tests, and two of them have the same name, so
 * only the id tells them apart. Message boxes land in one recorder that is emptied before each
 * run, so box counts concern the current data row alone. Nothing here deletes created rows, so the
 * tests find rows by id or compare with counts read from the table.
 */
#include "data/districts.h"
#include "data/positions.h"
#include "data/regions.h"
#include "editors/districtsdialog.h"
#include "editors/positionsdialog.h"
#include "editors/regionsdialog.h"
#include "framework/repositorytablemodel.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "modelcheck.h"
#include "testdatabase.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

// The edit dialogs of the reference data, filled from rows and entities and run
// modally, against the real server.
class TestEditorDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this before every test function and again before every data row.
    void init();

    // Qt Test pairs a function with its data table by the _data suffix, so the two must be renamed
    // together.
    void namedRoundTrip_data();
    void namedRoundTrip();
    void namedValidation_data();
    void namedValidation();
    void positionTitle();

    void regionRoundTrip_data();
    void regionRoundTrip();
    void regionDistrictChosenById();
    void regionClearKeepsDistricts();
    void regionEditAfterEdit();
    void regionValidation_data();
    void regionValidation();
    void regionCodeField_data();
    void regionCodeField();
    void regionTypedDistrictRefused();
    void regionDistrictsUnreadable();

private:
    // Runs the dialog, presses OK once as filled, then lets fill() change the
    // fields and presses OK again. Returns the dialog's result and the boxes between.
    int runTwice(QDialog &dialog, const std::function<void()> &fill, QStringList &errors, bool &openAfterFirst);

    MessageRecorder boxes;
    // These three are created with id -1 and carry their stored ids once create() has succeeded;
    // the region tests use those ids.
    District north;
    District northToo; // the same name, another id
    District south;
};

namespace {

// Runs a schema change of the test's own, which the server will not prepare.
bool ddl(const QString &statement)
{
    return TestDatabase::runAsOwner(statement);
}

// The name must match the object name of a line edit in the dialog. findChild() gives null
// otherwise, and the callers use the result directly.
QLineEdit *edit(QWidget *dialog, const char *name)
{
    return dialog->findChild<QLineEdit *>(QLatin1String(name));
}

void pressOk(QWidget *dialog)
{
    // click() runs the connected handlers before it returns, so the caller can look at the
    // dialog's visibility and the recorded boxes straight away.
    dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
}

// The row of the entity with this id in a freshly read model.
template<typename T>
QModelIndex rowOf(RepositoryTableModel<T> &model, int id)
{
    // Reads again so that rows created after the model was built are found. This also makes
    // indexes from an earlier call stale, so use each one before calling again.
    model.select();
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.entries.at(row).getId() == id)
            return model.index(row, 0);
    }
    // An unknown id gives an invalid index, which the callers pass on to fromIndex() unchecked.
    return QModelIndex();
}

} // namespace

void TestEditorDialogs::initTestCase()
{
    QVERIFY(TestDatabase::open());
    north = District(QStringLiteral("Северный"), -1);
    northToo = District(QStringLiteral("Северный"), -1);
    south = District(QStringLiteral("Южный"), -1);
    // north has to be created first: regionClearKeepsDistricts() expects it to be the first item
    // of a freshly filled box.
    QVERIFY(Districts::instance()->create(north));
    QVERIFY(Districts::instance()->create(northToo));
    QVERIFY(Districts::instance()->create(south));
}

void TestEditorDialogs::init()
{
    boxes.clear();
}

int TestEditorDialogs::runTwice(QDialog &dialog, const std::function<void()> &fill, QStringList &errors,
                                bool &openAfterFirst)
{
    ModalDriver driver;
    // The callback is registered before exec(), which does not return until the dialog closes.
    // Capturing locals by reference works because they outlive that call.
    driver.onNextModal([&](QWidget *modal) {
        pressOk(modal);
        openAfterFirst = modal->isVisible();
        // Copied before fill() and the second press, so errors holds only what the first OK
        // produced, each entry as title, colon, text.
        for (const Messages::Shown &shown : boxes.shown())
            errors << shown.title + QLatin1Char(':') + shown.text;
        fill();
        pressOk(modal);
        // If the second OK is refused too, Cancel ends exec(), and the test fails on the result
        // instead of hanging.
        if (modal->isVisible())
            modal->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
                ->button(QDialogButtonBox::Cancel)
                ->click();
    });
    const int result = dialog.exec();
    // In that case errors and openAfterFirst keep the caller's initial values, so the checks on
    // them fail as well.
    if (!driver.acted())
        qWarning("the dialog never opened");
    return result;
}

void TestEditorDialogs::namedRoundTrip_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    for (const QString &kind : {QStringLiteral("district"), QStringLiteral("position")}) {
        QTest::addRow("%s plain", qPrintable(kind)) << kind << QStringLiteral("Центральный");
        QTest::addRow("%s spaces", qPrintable(kind)) << kind << QStringLiteral("   ");
        // The doubled percent sign is for the printf-style row title. The name itself contains %2,
        // which QString::arg() would treat as a place marker, so it must come back unchanged.
        QTest::addRow("%s with %%2", qPrintable(kind)) << kind << QStringLiteral("Отдел %2 «А»");
    }
}

// fromIndex on a stored row and fromEntity give back the name with id -1;
// clear() empties it and each fill overwrites what the last one left.
void TestEditorDialogs::namedRoundTrip()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    // One generic body serves both kinds. The entity is taken by value, so the id set by create()
    // stays in this copy. A failed check returns from the lambda only, so nothing may follow the
    // calls to it below.
    auto check = [&](auto &dialog, auto *repository, auto entity) {
        QVERIFY(repository->create(entity));
        RepositoryTableModel<typename std::decay_t<decltype(dialog)>::Entity> model(repository);
        const auto tester = checkModel(&model);
        // Leaves an old name and id 5 behind, so the next checks show that fromIndex() replaces
        // both.
        dialog.fromEntity(decltype(entity)(QStringLiteral("прежнее"), 5));
        dialog.fromIndex(rowOf(model, entity.getId()));
        QCOMPARE(dialog.toEntity().getName(), name);
        QCOMPARE(dialog.toEntity().getId(), -1);
        dialog.clear();
        // A null QString compares equal to an empty one, so this accepts either.
        QCOMPARE(dialog.toEntity().getName(), QString());
        dialog.fromEntity(entity);
        QCOMPARE(dialog.toEntity().getName(), name);
        QCOMPARE(dialog.toEntity().getId(), -1);
    };
    if (kind == QLatin1String("district")) {
        DistrictsDialog dialog;
        check(dialog, Districts::instance(), District(name, -1));
    } else {
        PositionsDialog dialog;
        check(dialog, Positions::instance(), Position(name, -1));
    }
}

void TestEditorDialogs::namedValidation_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("district") << QStringLiteral("district");
    QTest::newRow("position") << QStringLiteral("position");
}

// OK with an empty name shows the message and keeps the dialog open; a name of
// blanks then passes as typed.
void TestEditorDialogs::namedValidation()
{
    QFETCH(QString, kind);
    std::unique_ptr<QDialog> dialog;
    if (kind == QLatin1String("district"))
        dialog = std::make_unique<DistrictsDialog>();
    else
        dialog = std::make_unique<PositionsDialog>();
    QStringList errors;
    bool openAfterFirst = false;
    const int result = runTwice(*dialog, [&] { edit(dialog.get(), "name")->setText(QStringLiteral("  ")); },
                                errors, openAfterFirst);
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(openAfterFirst);
    QCOMPARE(errors, QStringList{QStringLiteral("Ошибка:Имя должно быть заполнено!")});
    // Counted after both presses: still one box, so the second OK added none.
    QCOMPARE(boxes.count(), 1);
    // toEntity() is not part of QDialog, so the concrete type is needed again.
    if (auto *positions = dynamic_cast<PositionsDialog *>(dialog.get()))
        QCOMPARE(positions->toEntity().getName(), QStringLiteral("  "));
    else
        QCOMPARE(static_cast<DistrictsDialog *>(dialog.get())->toEntity().getName(), QStringLiteral("  "));
}

// Filling from an entity leaves the title alone, so an edited position is shown under the same
// title as a new one.
void TestEditorDialogs::positionTitle()
{
    PositionsDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Добавить должность"));
    dialog.fromEntity(Position(QStringLiteral("Инженер"), 3));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Добавить должность"));
    QCOMPARE(DistrictsDialog().windowTitle(), QStringLiteral("Dialog"));
}

void TestEditorDialogs::regionRoundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("districtIndex"); // 0 north, 1 the second north, 2 south
    QTest::newRow("north") << QStringLiteral("Мурманская") << 51 << 0;
    QTest::newRow("same name, other id") << QStringLiteral("Архангельская") << 29 << 1;
    QTest::newRow("negative code") << QStringLiteral("Краснодарский") << -23 << 2;
    QTest::newRow("zero code") << QStringLiteral("Нулевой") << 0 << 2;
}

void TestEditorDialogs::regionRoundTrip()
{
    QFETCH(QString, name);
    QFETCH(int, code);
    QFETCH(int, districtIndex);
    // Turns the column into a stored id, for example 1 into the id of northToo.
    const int districtId = QList<int>{north.getId(), northToo.getId(), south.getId()}.at(districtIndex);
    Region stored(name, code, districtId, -1);
    QVERIFY(Regions::instance()->create(stored));

    RegionsDialog dialog;
    // The box must hold its districts before a fill, because the fill picks one of the existing
    // items.
    dialog.fetch();
    RepositoryTableModel<Region> model(Regions::instance());
    const auto tester = checkModel(&model);
    dialog.fromIndex(rowOf(model, stored.getId()));
    Region read = dialog.toEntity();
    QCOMPARE(read.getId(), -1);
    QCOMPARE(read.getName(), name);
    QCOMPARE(read.getCode(), code);
    QCOMPARE(read.getDistrictId(), districtId);

    dialog.clear();
    // clear() keeps the chosen district, so name and code are what this second fill has to
    // restore.
    dialog.fromEntity(stored);
    read = dialog.toEntity();
    QCOMPARE(read.getId(), -1);
    QCOMPARE(read.getName(), name);
    QCOMPARE(read.getCode(), code);
    QCOMPARE(read.getDistrictId(), districtId);
}

// Two districts of one name: the row's district is found by its id, not its text.
void TestEditorDialogs::regionDistrictChosenById()
{
    RegionsDialog dialog;
    dialog.fetch();
    auto *box = dialog.findChild<QComboBox *>(QStringLiteral("district_selector"));
    // One item per district row, with no extra blank entry.
    QCOMPARE(box->count(), TestDatabase::value(QStringLiteral("select count(*) from districts")).toInt());
    QCOMPARE(box->currentIndex(), 0);
    // A match by text would pick the same item for northToo and north, and so fail for one of
    // them.
    for (const District &district : {northToo, north, south}) {
        dialog.fromEntity(Region(QStringLiteral("Р"), 1, district.getId(), 9));
        QCOMPARE(box->currentData().toInt(), district.getId());
        QCOMPARE(dialog.toEntity().getDistrictId(), district.getId());
    }
    // An id no item carries leaves the choice as it was.
    dialog.fromEntity(Region(QStringLiteral("Р"), 1, 999999, 9));
    // south was the last district of the loop, hence the choice that remains.
    QCOMPARE(dialog.toEntity().getDistrictId(), south.getId());
}

void TestEditorDialogs::regionClearKeepsDistricts()
{
    RegionsDialog dialog;
    dialog.fetch();
    dialog.fromEntity(Region(QStringLiteral("Тверская"), 69, south.getId(), 4));
    dialog.clear();
    const Region cleared = dialog.toEntity();
    QCOMPARE(cleared.getName(), QString());
    QCOMPARE(cleared.getCode(), 0);
    QCOMPARE(cleared.getDistrictId(), south.getId());
    // An empty code reads as 0, just like a typed 0, so the text is checked separately.
    QVERIFY(edit(&dialog, "code")->text().isEmpty());
    // A new add reloads the box, whose first district is then current.
    dialog.fetch();
    QCOMPARE(dialog.toEntity().getDistrictId(), north.getId());
}

// Each edit fetches and then fills, as two edits in one dialog would. The second must replace
// south and 11 with northToo and 22.
void TestEditorDialogs::regionEditAfterEdit()
{
    Region first(QStringLiteral("Первая"), 11, south.getId(), -1);
    Region second(QStringLiteral("Вторая"), 22, northToo.getId(), -1);
    QVERIFY(Regions::instance()->create(first));
    QVERIFY(Regions::instance()->create(second));
    RegionsDialog dialog;
    RepositoryTableModel<Region> model(Regions::instance());
    const auto tester = checkModel(&model);
    dialog.fetch();
    dialog.fromIndex(rowOf(model, first.getId()));
    dialog.fetch();
    dialog.fromIndex(rowOf(model, second.getId()));
    const Region read = dialog.toEntity();
    QCOMPARE(read.getName(), QStringLiteral("Вторая"));
    QCOMPARE(read.getCode(), 22);
    QCOMPARE(read.getDistrictId(), northToo.getId());
}

void TestEditorDialogs::regionValidation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::newRow("both empty") << QString() << QString();
    QTest::newRow("no code") << QStringLiteral("Имя") << QString();
    QTest::newRow("no name") << QString() << QStringLiteral("12");
}

void TestEditorDialogs::regionValidation()
{
    QFETCH(QString, name);
    QFETCH(QString, code);
    RegionsDialog dialog;
    dialog.fetch();
    dialog.clear();
    edit(&dialog, "name")->setText(name);
    edit(&dialog, "code")->setText(code);
    QStringList errors;
    bool openAfterFirst = false;
    const int result = runTwice(
        dialog,
        [&] {
            edit(&dialog, "name")->setText(QStringLiteral(" "));
            edit(&dialog, "code")->setText(QStringLiteral("-"));
        },
        errors, openAfterFirst);
    QVERIFY(openAfterFirst);
    // The same single message is expected whether one field is empty or both are.
    QCOMPARE(errors, QStringList{QStringLiteral("Ошибка:Имя и код должны быть заполнены!")});
    // A lone minus sign fills the field and reads as 0.
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(dialog.toEntity().getCode(), 0);
}

void TestEditorDialogs::regionCodeField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("digits") << QStringLiteral("77") << QStringLiteral("77");
    QTest::newRow("minus") << QStringLiteral("-5") << QStringLiteral("-5");
    QTest::newRow("letters dropped") << QStringLiteral("7a7") << QStringLiteral("77");
}

void TestEditorDialogs::regionCodeField()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    RegionsDialog dialog;
    QLineEdit *code = edit(&dialog, "code");
    // Key clicks pass through the field's input checks one character at a time, which setText()
    // would bypass. For "7a7" the letter is refused and the second 7 still lands, giving "77".
    QTest::keyClicks(code, typed);
    QCOMPARE(code->text(), shown);
}

// A district typed into the box has no id; the server refuses the region and nothing is stored.
void TestEditorDialogs::regionTypedDistrictRefused()
{
    RegionsDialog dialog;
    dialog.fetch();
    auto *box = dialog.findChild<QComboBox *>(QStringLiteral("district_selector"));
    // Starts from an item with a real id, so the 0 checked below shows that the typed text
    // displaces it.
    box->setCurrentIndex(1);
    box->setEditText(QStringLiteral("Новый округ"));
    edit(&dialog, "name")->setText(QStringLiteral("Без округа"));
    edit(&dialog, "code")->setText(QStringLiteral("3"));
    Region region = dialog.toEntity();
    QCOMPARE(region.getDistrictId(), 0);
    // Taken just before the attempt, since earlier tests have already added regions.
    const int before = TestDatabase::value(QStringLiteral("select count(*) from regions")).toInt();
    QVERIFY(!Regions::instance()->create(region));
    QCOMPARE(boxes.lastTitle(), QStringLiteral("SQL error"));
    QCOMPARE(TestDatabase::value(QStringLiteral("select count(*) from regions")).toInt(), before);
}

void TestEditorDialogs::regionDistrictsUnreadable()
{
    QVERIFY(ddl(QStringLiteral("alter table districts rename to districts_kept")));
    RegionsDialog dialog;
    dialog.fetch();
    // The table gets its name back before the first comparison, because a failed one leaves the
    // function at once and would strand the renamed table.
    QVERIFY(ddl(QStringLiteral("alter table districts_kept rename to districts")));
    QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("district_selector"))->count(), 0);
    QCOMPARE(boxes.count(Messages::Kind::Critical), 1); // the failed read, shown once
    edit(&dialog, "name")->setText(QStringLiteral("Пустая"));
    // With no items there is no current data, and the district id reads as 0.
    QCOMPARE(dialog.toEntity().getDistrictId(), 0);
}

// Creates the QApplication that widgets need and runs the private slots in the order of their
// declaration.
QTEST_MAIN(TestEditorDialogs)
#include "tst_editordialogs.moc"
