#include "loggeduser.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "modelcheck.h"
#include "platform/clock.h"
#include "shell/auditwidget.h"
#include "shell/mainwindow.h"
#include "testdatabase.h"
#include "testusers.h"

#include <QAction>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <memory>
#include <optional>

using TestDatabase::run;
using TestDatabase::value;

// The audit journal window: order, search, cleanup and the cleanup right.
class TestAuditWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void newestFirstWithIdHidden();
    void search_data();
    void search();
    void cleanupKeepsTheChosenDayOn();
    void declinedCleanupDeletesNothing();
    void cleanupNeedsWrite();
    void buttonFollowsRightsInTheMainWindow();
    void largeJournalArrivesWhole();
    void searchLooksAtEveryTextAsShown();

private:
    int addEntry(const QString &location, const QString &description, const QString &stamp);
    QStringList shownDescriptions() const;
    QList<int> shownIds() const;
    QPushButton *button(const QString &text) const;

    std::optional<LoggedUser> user;
    std::unique_ptr<AuditWidget> widget;
    std::unique_ptr<QAbstractItemModelTester> proxyTester;
    std::unique_ptr<QAbstractItemModelTester> modelTester;
    QTableView *view = nullptr;
};

int TestAuditWidget::addEntry(const QString &location, const QString &description, const QString &stamp)
{
    // Entries of the past are the owner's to write: the server stamps the program's with now.
    return TestDatabase::ownerValue("insert into audit values(DEFAULT, cast(:date as timestamp), :who, :wher, :what)"
                                    " returning id",
                                    {{":date", stamp}, {":who", user->id()}, {":wher", location}, {":what", description}})
        .toInt();
}

void TestAuditWidget::initTestCase()
{
    QVERIFY(TestDatabase::open());
    user.emplace();
    QVERIFY(user->isLoggedIn());
    QVERIFY(user->grant("audit", true, true));
}

void TestAuditWidget::init()
{
    Clock::set(QDateTime(QDate(2024, 6, 15), QTime(9, 30)));
    QVERIFY(TestDatabase::runAsOwner("delete from audit"));
    addEntry("Проживание", "ёлка зелёная", "2023-01-02T10:00:00");
    addEntry("Проживание", "елка зеленая", "2023-01-03T10:00:00");
    addEntry("Оплата", "код [42] и точка.", "2023-02-04T11:30:00");
    addEntry("Оплата", "код 4 без скобок", "2023-02-05T11:30:00");
    widget = std::make_unique<AuditWidget>();
    view = widget->findChild<QTableView *>("tableView");
    QVERIFY(view);
    proxyTester = checkModel(view->model());
    modelTester = checkModel(qobject_cast<QSortFilterProxyModel *>(view->model())->sourceModel());
    widget->show();
}

void TestAuditWidget::cleanup()
{
    proxyTester.reset();
    modelTester.reset();
    widget.reset();
    Clock::set(QDateTime());
}

QStringList TestAuditWidget::shownDescriptions() const
{
    QStringList texts;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        texts << view->model()->index(row, 4).data().toString();
    return texts;
}

QList<int> TestAuditWidget::shownIds() const
{
    QList<int> ids;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        ids << view->model()->index(row, 0).data().toInt();
    return ids;
}

QPushButton *TestAuditWidget::button(const QString &text) const
{
    for (QPushButton *candidate : widget->findChildren<QPushButton *>())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

void TestAuditWidget::newestFirstWithIdHidden()
{
    QCOMPARE(widget->windowTitle(), QString("Журнал аудита"));
    QCOMPARE(shownDescriptions(), (QStringList{"код 4 без скобок", "код [42] и точка.", "елка зеленая", "ёлка зелёная"}));
    QVERIFY(view->isColumnHidden(0));
    QVERIFY(!view->isColumnHidden(1));
    QCOMPARE(view->model()->headerData(4, Qt::Horizontal).toString(), QString("Действие"));

    // "Обновить" brings new entries and replaces the user's sort by the id order.
    view->sortByColumn(4, Qt::AscendingOrder);
    QCOMPARE(shownDescriptions().first(), QString("елка зеленая"));
    const int newest = addEntry("Другое", "позже", "2020-01-01T00:00:00");
    button("Обновить")->click();
    QCOMPARE(shownIds().first(), newest);
    QList<int> sorted = shownIds();
    std::sort(sorted.begin(), sorted.end(), std::greater<int>());
    QCOMPARE(shownIds(), sorted);
    QCOMPARE(view->horizontalHeader()->sortIndicatorSection(), 0);
    QVERIFY(view->isColumnHidden(0));
}

void TestAuditWidget::search_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    const QStringList all{"код 4 без скобок", "код [42] и точка.", "елка зеленая", "ёлка зелёная"};
    QTest::newRow("ё is only ё") << "ёлка" << QStringList{"ёлка зелёная"};
    QTest::newRow("е is only е, any case") << "ЕЛКА" << QStringList{"елка зеленая"};
    QTest::newRow("brackets are a class") << "код [42]" << QStringList{"код 4 без скобок"};
    QTest::newRow("escaped brackets") << "\\[42\\]" << QStringList{"код [42] и точка."};
    QTest::newRow("dot escaped") << "точка\\." << QStringList{"код [42] и точка."};
    QTest::newRow("invalid expression") << "(" << QStringList();
    QTest::newRow("date in ISO form") << "2023-02-04T11:30" << QStringList{"код [42] и точка."};
    QTest::newRow("shown date form is not searched") << "04.02.2023" << QStringList();
    QTest::newRow("location") << "оплата" << QStringList{"код 4 без скобок", "код [42] и точка."};
    QTest::newRow("user") << "Проверяющий" << all;
    QTest::newRow("id column is not searched") << QString("^%1$").arg(1) << QStringList();
    QTest::newRow("empty") << "" << all;
}

void TestAuditWidget::search()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    auto *field = widget->findChild<QLineEdit *>();
    QVERIFY(field);
    field->setText(typed);
    QCOMPARE(shownDescriptions(), shown);
    field->clear();
    QCOMPARE(shownDescriptions().size(), 4);
}

void TestAuditWidget::cleanupKeepsTheChosenDayOn()
{
    auto *date = widget->findChild<QDateEdit *>();
    QVERIFY(date);
    QCOMPARE(date->date(), QDate(2024, 4, 15));
    QVERIFY(TestDatabase::runAsOwner("delete from audit"));
    addEntry("x", "before", "2024-04-14T23:59:59");
    addEntry("x", "day start", "2024-04-15T00:00:00");
    addEntry("x", "after", "2024-04-15T00:00:01");
    addEntry("x", "much later", "2024-06-01T12:00:00");
    ModalDriver driver;
    driver.onNextModal([](QWidget *modal) { static_cast<QDialog *>(modal)->accept(); });
    button("Очистка")->click();
    QVERIFY(driver.acted());
    // The clean-up journals itself, newest.
    QCOMPARE(shownDescriptions(), (QStringList{"Очистка журнала: удалены записи до 15.04.2024 00:00, 1 шт.",
                                               "much later", "after", "day start"}));
    QCOMPARE(value("select count(*) from audit").toInt(), 4);
    QVERIFY(view->isColumnHidden(0));
}

void TestAuditWidget::declinedCleanupDeletesNothing()
{
    auto *date = widget->findChild<QDateEdit *>();
    date->setDate(QDate(2030, 1, 1));
    ModalDriver driver;
    driver.onNextModal([](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); });
    button("Очистка")->click();
    QVERIFY(driver.acted());
    QCOMPARE(value("select count(*) from audit").toInt(), 4);
    QCOMPARE(shownDescriptions().size(), 4);
}

void TestAuditWidget::cleanupNeedsWrite()
{
    QVERIFY(user->grant("audit", true, false));
    widget->handlePermsUpdate();
    QVERIFY(!button("Очистка")->isEnabled());
    // The right's change is journalled by the server; the clean-up then deletes nothing.
    const int entries = value("select count(*) from audit").toInt();
    widget->findChild<QDateEdit *>()->setDate(QDate(2030, 1, 1));
    ModalDriver driver;
    driver.onNextModal([](QWidget *modal) { static_cast<QDialog *>(modal)->accept(); }, 300);
    widget->handleCleanup();
    QVERIFY(!driver.acted());
    QCOMPARE(value("select count(*) from audit").toInt(), entries);
    QVERIFY(user->grant("audit", true, true));
    widget->handlePermsUpdate();
    QVERIFY(button("Очистка")->isEnabled());
}

void TestAuditWidget::buttonFollowsRightsInTheMainWindow()
{
    MainWindow window;
    auto *audit = window.findChild<AuditWidget *>();
    QVERIFY(audit);
    auto *cleanupButton = [audit] {
        for (QPushButton *candidate : audit->findChildren<QPushButton *>())
            if (candidate->text() == "Очистка")
                return candidate;
        return static_cast<QPushButton *>(nullptr);
    }();
    QVERIFY(cleanupButton->isEnabled());
    auto *refresh = window.findChild<QAction *>("refresh_perms_subaction");
    auto *entry = window.findChild<QAction *>("audit_subaction");

    // The menu entry opens the window as a tab, loaded when it shows.
    window.show();
    entry->trigger();
    auto *area = window.findChild<QMdiArea *>();
    const QList<QMdiSubWindow *> tabs = area->subWindowList();
    QVERIFY(std::any_of(tabs.cbegin(), tabs.cend(), [audit](QMdiSubWindow *tab) { return tab->widget() == audit; }));
    QVERIFY(audit->findChild<QTableView *>("tableView")->model()->rowCount() > 0);

    QVERIFY(TestUsers::grant(user->id(), "audit", true, false));
    QVERIFY(cleanupButton->isEnabled());
    refresh->trigger();
    QVERIFY(!cleanupButton->isEnabled());

    // Another user takes over; given write, the refresh enables the button.
    LoggedUser other("audit-writer");
    QVERIFY(other.isLoggedIn());
    QVERIFY(!cleanupButton->isEnabled());
    QVERIFY(other.grant("audit", true, true));
    refresh->trigger();
    QVERIFY(cleanupButton->isEnabled());
    // Switching back to the user without write disables it at once.
    QVERIFY(LoginStateManager::instance()->login("framework-suite"));
    QVERIFY(!cleanupButton->isEnabled());
    QVERIFY(user->grant("audit", true, true));
}

// The newest page comes at once, the rest while the event loop runs; the end
// result is the whole journal in the same order, and searches cover all of it.
void TestAuditWidget::largeJournalArrivesWhole()
{
    widget.reset();
    QVERIFY(TestDatabase::runAsOwner("insert into audit (date, who, wher, what) select timestamp '2022-01-01'"
                                     " + n * interval '1 minute', :who, case when n % 2 = 0 then 'Чётные'"
                                     " else 'Нечётные' end, 'запись ' || n from generate_series(1, 2500) n",
                                     {{":who", user->id()}}));
    const int total = value("select count(*) from audit").toInt();
    widget = std::make_unique<AuditWidget>();
    view = widget->findChild<QTableView *>("tableView");
    proxyTester = checkModel(view->model());
    widget->show();
    QVERIFY(view->model()->rowCount() < total);
    // A sort chosen while pages arrive holds for the later pages too.
    view->sortByColumn(4, Qt::AscendingOrder);
    QTRY_COMPARE(view->model()->rowCount(), total);
    QStringList texts = shownDescriptions();
    QStringList sorted = texts;
    std::stable_sort(sorted.begin(), sorted.end());
    QCOMPARE(texts, sorted);
    button("Обновить")->click();
    QTRY_COMPARE(view->model()->rowCount(), total);
    const QList<int> ids = shownIds();
    QList<int> newestFirst = ids;
    std::sort(newestFirst.begin(), newestFirst.end(), std::greater<int>());
    QCOMPARE(ids, newestFirst);
    QCOMPARE(QSet<int>(ids.cbegin(), ids.cend()).size(), total);
    widget->findChild<QLineEdit *>()->setText("^запись 1\\d\\d$");
    QCOMPARE(view->model()->rowCount(), 100);
    widget->findChild<QLineEdit *>()->setText("^Чётные$");
    QCOMPARE(view->model()->rowCount(), 1250);
    QVERIFY(view->isColumnHidden(0));
}

// A plain search, key after key, keeps the rows one of whose searched texts
// (the moment in ISO form, the user, the location, the description) holds the
// typed text regardless of case, letters outside Russian and Latin included.
void TestAuditWidget::searchLooksAtEveryTextAsShown()
{
    widget.reset();
    addEntry("Σχολείο", "ΣΟΦΊΑ и Straße", "2023-03-01T08:15:00");
    addEntry("Проживание", QString(QChar(0x212A)) + "elvin " + QChar(0x00B5) + "m", "2023-03-02T09:45:00");
    addEntry("Оплата", "Добавлено: (7,123(Иванов Пётр),1500.00,)", "2023-03-03T10:00:00");
    widget = std::make_unique<AuditWidget>();
    view = widget->findChild<QTableView *>("tableView");
    widget->show();
    const QAbstractItemModel *source = qobject_cast<QSortFilterProxyModel *>(view->model())->sourceModel();
    auto *field = widget->findChild<QLineEdit *>("searchField");
    QVERIFY(field);
    const QStringList keys{"s", "σ", "σο", "σοφία", "k", "ke", "kelvin", "", QString(QChar(0x03BC)), "t", "t0",
                           "2023-03-0", "10:00", "проверяющий", "оплата", "иван", "иванов пётр", "ПЁТР", "петр",
                           "strasse", "1500", ",123"};
    for (const QString &key : keys) {
        field->setText(key);
        QList<int> expected;
        for (int row = 0; row < source->rowCount(); ++row) {
            for (int column = 1; column <= 4; ++column) {
                if (source->index(row, column).data(AuditTableModel::SearchRole).toString().toCaseFolded().contains(
                        key.toCaseFolded())) {
                    expected << source->index(row, 0).data().toInt();
                    break;
                }
            }
        }
        QList<int> shown = shownIds();
        std::sort(shown.begin(), shown.end());
        std::sort(expected.begin(), expected.end());
        QVERIFY2(shown == expected, qPrintable(key));
    }
    field->setText("σοφία");
    QCOMPARE(shownDescriptions(), QStringList{"ΣΟΦΊΑ и Straße"});
    field->setText("kelvin");
    QCOMPARE(shownDescriptions().size(), 1);
    field->setText("2023-03-03t10");
    QCOMPARE(shownDescriptions(), QStringList{"Добавлено: (7,123(Иванов Пётр),1500.00,)"});
}

QTEST_MAIN(TestAuditWidget)
#include "tst_auditwidget.moc"
