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
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>

#include <memory>
#include <optional>

using TestDatabase::run;
using TestDatabase::value;

// The audit journal window: order, search, cleanup and the cleanup right, and a
// journal larger than the window reads at once.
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
    void largeJournalIsReadAsScrolled();
    void searchLooksAtEveryText_data();
    void searchLooksAtEveryText();
    void longTextIsWholeInTheDetail();

private:
    int addEntry(const QString &location, const QString &description, const QString &stamp);
    QStringList shownDescriptions() const;
    QList<int> shownIds() const;
    QPushButton *button(const QString &text) const;
    void openWidget();
    // Reads every page the journal still holds for the window, as scrolling would.
    void readToTheEnd() const;

    std::optional<LoggedUser> user;
    std::unique_ptr<AuditWidget> widget;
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
    modelTester = checkModel(view->model());
    widget->show();
}

// A window of its own over the journal as it is now, without a model tester,
// which would read a further page each time it checks the model.
void TestAuditWidget::openWidget()
{
    modelTester.reset();
    widget = std::make_unique<AuditWidget>();
    view = widget->findChild<QTableView *>("tableView");
    widget->show();
}

void TestAuditWidget::readToTheEnd() const
{
    QAbstractItemModel *model = view->model();
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
}

void TestAuditWidget::cleanup()
{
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

// A journal larger than a page: the window reads the newest page, the next as
// the list scrolls to its end, and each in the order and with the search the
// server applies, so a sort or a search covers the entries not read yet too.
// Every tenth text is long, which the server searches apart.
void TestAuditWidget::largeJournalIsReadAsScrolled()
{
    QVERIFY(TestDatabase::runAsOwner("delete from audit"));
    QVERIFY(TestDatabase::runAsOwner("insert into audit (date, who, wher, what) select timestamp '2022-01-01'"
                                     " + n * interval '1 minute', :who, case when n % 2 = 0 then 'Чётные'"
                                     " else 'Нечётные' end, 'запись ' || n || case when n % 10 = 0"
                                     " then repeat(' ж', 1500) else '' end from generate_series(1, 2500) n",
                                     {{":who", user->id()}}));
    const int total = value("select count(*) from audit").toInt();
    openWidget();
    QCOMPARE(view->model()->rowCount(), AuditTableModel::pageSize);
    QCOMPARE(shownDescriptions().at(1), QString("запись 2499"));
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    QCOMPARE(view->model()->rowCount(), 2 * AuditTableModel::pageSize);
    QCOMPARE(shownDescriptions().last(), QString("запись 2301"));

    // A sort chosen holds for the pages read after it.
    view->sortByColumn(4, Qt::AscendingOrder);
    QCOMPARE(view->model()->rowCount(), AuditTableModel::pageSize);
    readToTheEnd();
    QCOMPARE(view->model()->rowCount(), total);
    QStringList texts = shownDescriptions();
    QStringList sorted = texts;
    std::stable_sort(sorted.begin(), sorted.end());
    QCOMPARE(texts, sorted);

    button("Обновить")->click();
    QCOMPARE(view->horizontalHeader()->sortIndicatorSection(), 0);
    readToTheEnd();
    const QList<int> ids = shownIds();
    QList<int> newestFirst = ids;
    std::sort(newestFirst.begin(), newestFirst.end(), std::greater<int>());
    QCOMPARE(ids, newestFirst);
    QCOMPARE(QSet<int>(ids.cbegin(), ids.cend()).size(), total);

    // The server searches the whole journal, page by page too.
    auto *field = widget->findChild<QLineEdit *>("searchField");
    field->setText("запись 7");
    QCOMPARE(view->model()->rowCount(), AuditTableModel::pageSize);
    readToTheEnd();
    QCOMPARE(view->model()->rowCount(), 111); // 7, 70–79, 700–799
    QCOMPARE(shownDescriptions().mid(0, 3),
             (QStringList{"запись 799", "запись 798", "запись 797"}));
    QVERIFY(shownDescriptions().at(9).startsWith("запись 790 ж ж"));
    field->setText("^запись 1\\d\\d$");
    readToTheEnd();
    QCOMPARE(view->model()->rowCount(), 90); // the long ones go on
    field->setText("^Чётные$");
    readToTheEnd();
    QCOMPARE(view->model()->rowCount(), 1250);
    QVERIFY(view->isColumnHidden(0));
}

// A plain search keeps the entries one of whose searched texts (the moment in
// ISO form, the user, the location, the text) holds the typed text regardless
// of case, letters outside Russian and Latin included; signs of a LIKE pattern
// stand for themselves.
void TestAuditWidget::searchLooksAtEveryText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    const QStringList greek{"ΣΟΦΊΑ и Straße"};
    const QStringList kelvin{QString(QChar(0x212A)) + "elvin 5%_m"};
    const QStringList ivanov{"Добавлено: (7,123(Иванов Пётр),1500.00,)"};
    QTest::newRow("Greek, any case") << "σοφία" << greek;
    QTest::newRow("Kelvin sign as k") << "kelvin" << kelvin;
    QTest::newRow("percent sign as itself") << "5%" << kelvin;
    QTest::newRow("underscore as itself") << "%_" << kelvin;
    QTest::newRow("no wildcard") << "5%m" << QStringList();
    QTest::newRow("Russian, any case") << "ИВАНОВ пётр" << ivanov;
    QTest::newRow("ё is only ё") << "петр" << QStringList();
    QTest::newRow("amount") << "1500" << ivanov;
    QTest::newRow("date in ISO form") << "2023-03-03t10" << ivanov;
    QTest::newRow("time") << "09:45" << kelvin;
    QTest::newRow("location") << "σχολ" << greek;
    QTest::newRow("user") << "проверяющий" << (ivanov + kelvin + greek);
}

void TestAuditWidget::searchLooksAtEveryText()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    QVERIFY(TestDatabase::runAsOwner("delete from audit"));
    addEntry("Σχολείο", "ΣΟΦΊΑ и Straße", "2023-03-01T08:15:00");
    addEntry("Проживание", QString(QChar(0x212A)) + "elvin 5%_m", "2023-03-02T09:45:00");
    addEntry("Оплата", "Добавлено: (7,123(Иванов Пётр),1500.00,)", "2023-03-03T10:00:00");
    openWidget();
    widget->findChild<QLineEdit *>("searchField")->setText(typed);
    QCOMPARE(shownDescriptions(), shown);
}

// The list shows a long text cut, saying how long it is; the entry chosen shows
// below the list whole, read for it alone.
void TestAuditWidget::longTextIsWholeInTheDetail()
{
    const QString text = QString("начало ") + QString(5000, QChar(0x0416)) + " конец";
    addEntry("Проживание", text, "2023-03-04T10:00:00");
    openWidget();
    const QString listed = shownDescriptions().first();
    QCOMPARE(listed, text.left(AuditSelection::listedLength) + QString("… [всего %1 знаков]").arg(text.size()));
    auto *detail = widget->findChild<QPlainTextEdit *>("detailView");
    QVERIFY(detail);
    QVERIFY(detail->toPlainText().isEmpty());
    view->setCurrentIndex(view->model()->index(0, 4));
    QCOMPARE(detail->toPlainText(), text);
    // A short text is shown as it is listed.
    view->setCurrentIndex(view->model()->index(1, 4));
    QCOMPARE(detail->toPlainText(), QString("код 4 без скобок"));
    // A new search begins with no entry chosen.
    widget->findChild<QLineEdit *>("searchField")->setText("конец");
    QVERIFY(detail->toPlainText().isEmpty());
    QCOMPARE(view->model()->rowCount(), 1);
}

QTEST_MAIN(TestAuditWidget)
#include "tst_auditwidget.moc"
