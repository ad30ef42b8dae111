/*
 * Checks a form field that holds at most one region and lets the user choose it through a modal
 * picker. A table of events, each started from an empty and from a filled field, fixes the
 * resulting value, the label and the number of change signals. Further tests cover several picks
 * at once, an empty name, and how the buttons depend on the rows that can be read. Three regions
 * are created once and shared, so tests that alter the table restore it before checking anything.
 */
#include "data/districts.h"
#include "data/regions.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "modelcheck.h"
#include "pickers/selectoredit.h"
#include "testdatabase.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

namespace {

// A field of the suite's own over the regions.
class RegionField : public SelectorEdit<Region>
{
public:
    // The model member already exists when the body runs, so the picker can take its address. The
    // refresh brings the buttons in line with the table; tests expect them enabled straight after
    // construction.
    RegionField()
    {
        selector = new Selector<Region>(this, &model);
        refreshSelectorStatus();
    }

    QString label() const { return ui->label->text(); }
    bool selectEnabled() const { return ui->selectButton->isEnabled(); }
    bool removeEnabled() const { return ui->removeButton->isEnabled(); }
    // click() does nothing on a disabled button, so the clear button cases also need the button to
    // be enabled.
    void clickRemove() const { ui->removeButton->click(); }

    RepositoryTableModel<Region> model{Regions::instance()};
};

enum class Event { SetFilled, SetEmpty, Clear, ClearButton, AcceptWithPick, AcceptWithoutPick, Reject };

} // namespace

// Lets the enum travel through QVariant, which the test data columns are built on.
Q_DECLARE_METATYPE(Event)

// The picker field over the real regions.
class TestSelectorEdit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void stateTable_data();
    void stateTable();
    void firstOfSeveralPicksIsTaken();
    void emptyShownFieldGivesEmptyLabel();
    void buttonsFollowTheSourceRows();
    void failedReadDisablesBothButtons();

private:
    // Runs the field's picker and acts on it once it is open.
    void runPicker(RegionField &field, const std::function<void(Selector<Region> &)> &act);

    std::unique_ptr<MessageRecorder> boxes;
    // Kept so that buttonsFollowTheSourceRows() can put the regions back into their district.
    int district = -1;
    // In order of creation, which matches the picker's order by id: row 2 of the picker is
    // regions.at(2).
    QList<Region> regions;
};

void TestSelectorEdit::initTestCase()
{
    Q_INIT_RESOURCE(icons);
    QVERIFY(TestDatabase::open());
    District stored(QStringLiteral("Южный"), -1);
    QVERIFY(Districts::instance()->create(stored));
    district = stored.getId();
    for (const char *name : {"Ростовский", "Краснодарский", "Астраханский"}) {
        Region region(QString::fromUtf8(name), 1, district, -1);
        QVERIFY(Regions::instance()->create(region));
        // Appended after create(), so that the copy carries the stored id.
        regions.append(region);
    }
}

void TestSelectorEdit::init()
{
    // The old recorder has to go before the new one is built; a plain assignment would construct
    // the new one first and destroy the old one after it.
    boxes.reset();
    boxes = std::make_unique<MessageRecorder>();
}

void TestSelectorEdit::cleanup()
{
    QCOMPARE(boxes->count(), 0);
}

// select() blocks while the picker is open, so the driver is armed beforehand. An act that leaves
// the picker open ends as a cancel.
void TestSelectorEdit::runPicker(RegionField &field, const std::function<void(Selector<Region> &)> &act)
{
    ModalDriver driver;
    driver.onNextModal([&](QWidget *modal) {
        QCOMPARE(modal, field.selector);
        act(*field.selector);
        if (field.selector->isVisible())
            field.selector->reject();
    });
    field.select();
    // A failed check here returns from this helper only; the calling test goes on, already marked
    // as failed.
    QVERIFY(driver.acted());
}

void TestSelectorEdit::stateTable_data()
{
    QTest::addColumn<bool>("holding");
    QTest::addColumn<Event>("event");
    QTest::addColumn<int>("emitted");
    QTest::addColumn<int>("pickedRow"); // -1: no pick
    QTest::addColumn<QString>("label");

    const QString none = QStringLiteral("Не выбрано");
    // Seven events from two starting states, plus the repeated value below, give fifteen rows. A
    // cancelled picker is the one event that emits nothing and keeps the state: row 0 when
    // holding, -1 when empty.
    for (const bool holding : {false, true}) {
        const QString before = holding ? QStringLiteral("holding: ") : QStringLiteral("empty: ");
        const int kept = holding ? 0 : -1;
        const QString keptLabel = holding ? QStringLiteral("Ростовский") : none;
        QTest::newRow(qPrintable(before + "set a value")) << holding << Event::SetFilled << 1 << 1 << "Краснодарский";
        // One signal is expected even from an empty field: setting emits whether or not the value
        // changes.
        QTest::newRow(qPrintable(before + "set nothing")) << holding << Event::SetEmpty << 1 << -1 << none;
        QTest::newRow(qPrintable(before + "clear")) << holding << Event::Clear << 1 << -1 << none;
        QTest::newRow(qPrintable(before + "clear button")) << holding << Event::ClearButton << 1 << -1 << none;
        QTest::newRow(qPrintable(before + "picker accepted with a pick"))
            << holding << Event::AcceptWithPick << 1 << 2 << "Астраханский";
        // Accepting without a selection clears a value held before; it does not count as a cancel.
        QTest::newRow(qPrintable(before + "picker accepted without a pick"))
            << holding << Event::AcceptWithoutPick << 1 << -1 << none;
        QTest::newRow(qPrintable(before + "picker cancelled")) << holding << Event::Reject << 0 << kept << keptLabel;
    }
    QTest::newRow("holding: set the same value again") << true << Event::SetFilled << 1 << 1 << "Краснодарский";
}

void TestSelectorEdit::stateTable()
{
    QFETCH(bool, holding);
    QFETCH(Event, event);
    QFETCH(int, emitted);
    QFETCH(int, pickedRow);
    QFETCH(QString, label);

    RegionField field;
    auto tester = checkModel(&field.model);
    if (holding)
        field.setSelected(regions.at(0));
    // Only the last data row has "same" in its tag. It starts from the very region that SetFilled
    // sets again.
    if (QByteArray(QTest::currentDataTag()).contains("same"))
        field.setSelected(regions.at(1));
    // Attached after the starting value is set, so those signals are not counted.
    QSignalSpy changed(&field, &AbstractSelectorEdit::selectionChanged);
    QStringList labelsSeenBySignal;
    // Reads the label at the moment of the signal. For a field going from Ростовский to
    // Краснодарский it must still see Ростовский.
    connect(&field, &AbstractSelectorEdit::selectionChanged, this,
            [&] { labelsSeenBySignal.append(field.label()); });
    const QString labelBefore = field.label();

    switch (event) {
    case Event::SetFilled: field.setSelected(regions.at(1)); break;
    case Event::SetEmpty: field.setSelected(std::nullopt); break;
    case Event::Clear: field.clear(); break;
    case Event::ClearButton: field.clickRemove(); break;
    case Event::AcceptWithPick:
        runPicker(field, [](Selector<Region> &picker) {
            picker.ui->tableView->selectRow(2);
            picker.accept();
        });
        break;
    case Event::AcceptWithoutPick:
        runPicker(field, [](Selector<Region> &picker) { picker.accept(); });
        break;
    case Event::Reject:
        runPicker(field, [](Selector<Region> &picker) {
            // A row is selected before the reject, so a field that took the selection regardless
            // would be caught.
            picker.ui->tableView->selectRow(2);
            picker.reject();
        });
        break;
    }

    QCOMPARE(changed.count(), emitted);
    // A pickedRow of -1 stands for an empty field; only otherwise is there a value whose id can be
    // compared.
    QCOMPARE(field.selected.has_value(), pickedRow >= 0);
    if (pickedRow >= 0)
        QCOMPARE(field.selected->getId(), regions.at(pickedRow).getId());
    QCOMPARE(field.label(), label);
    // The signal comes while the label still shows the previous state.
    for (const QString &seen : qAsConst(labelsSeenBySignal))
        QCOMPARE(seen, labelBefore);
}

void TestSelectorEdit::firstOfSeveralPicksIsTaken()
{
    RegionField field;
    QList<int> collected;
    runPicker(field, [&](Selector<Region> &picker) {
        // Selected out of order, so that "first" is not simply the lowest row.
        for (const int row : {2, 0, 1})
            picker.ui->tableView->selectionModel()->select(picker.proxy.index(row, 0),
                                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        picker.accept();
        // Read after accept(), which fills the list. The field is compared with this list's first
        // entry, so the test assumes no particular order.
        for (const Region &region : qAsConst(picker.selected))
            collected.append(region.getId());
    });
    QCOMPARE(collected.size(), 3);
    QVERIFY(field.selected);
    QCOMPARE(field.selected->getId(), collected.first());
}

void TestSelectorEdit::emptyShownFieldGivesEmptyLabel()
{
    RegionField field;
    // A value is held but its name is empty. The label must then be empty too, and not the "Не
    // выбрано" of a field without a pick.
    field.setSelected(Region(QString(), 1, district, 99));
    QCOMPARE(field.label(), QString());
    QCOMPARE(field.getResultString(), QString());
}

void TestSelectorEdit::buttonsFollowTheSourceRows()
{
    RegionField field;
    QVERIFY(field.selectEnabled());
    QVERIFY(field.removeEnabled());
    // A search that hides every row leaves the source rows, and so the buttons.
    field.selector->search(QStringLiteral("^нет такого$"));
    field.refreshSelectorStatus();
    QVERIFY(field.selectEnabled());

    // The pick stays whatever the list holds.
    field.setSelected(regions.at(0));
    // Empties the list without deleting a region: the checks below expect no selectable rows once
    // no region has a district.
    QVERIFY(QSqlQuery().exec(QStringLiteral("update regions set district = null")));
    field.refreshSelectorStatus();
    // All regions share one district, so a single update restores them. It comes before the
    // checks, which may return early.
    QVERIFY(QSqlQuery().exec(QStringLiteral("update regions set district = %1").arg(district)));
    QVERIFY(!field.selectEnabled());
    QVERIFY(!field.removeEnabled());
    // Refreshing changes only the buttons; the value and its label stay even though it can no
    // longer be removed by button.
    QCOMPARE(field.selected->getId(), regions.at(0).getId());
    QCOMPARE(field.label(), QStringLiteral("Ростовский"));
}

void TestSelectorEdit::failedReadDisablesBothButtons()
{
    RegionField field;
    QVERIFY(field.selectEnabled());
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("alter table regions rename to regions_away")));
    field.refreshSelectorStatus();
    // Renamed back before any result is checked, so a failure here cannot leave the table missing.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("alter table regions_away rename to regions")));
    QVERIFY(!field.selectEnabled());
    QVERIFY(!field.removeEnabled());
    // Exactly one box for the one failed refresh; it is cleared below because cleanup() accepts
    // none.
    QCOMPARE(boxes->count(), 1);
    QCOMPARE(boxes->lastTitle(), QStringLiteral("SQL error"));
    boxes->clear();
}

QTEST_MAIN(TestSelectorEdit)
#include "tst_selectoredit.moc"
