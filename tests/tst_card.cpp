#include "card/accommodationdialog.h"
#include "card/accommodationwidget.h"
#include "card/infowidget.h"
#include "card/paymentsdialog.h"
#include "card/personalinfowidget.h"
#include "card/personregistrationcardwindow.h"
#include "card/personstablemodel.h"
#include "data/organizationinfos.h"
#include "login/loginstatemanager.h"
#include "platform/clock.h"
#include "records/persons.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "modelcheck.h"
#include "testdatabase.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTimeEdit>
#include <QtTest>

using TestDatabase::run;
using TestDatabase::value;

// The registration card and its parts against the real server.
class TestCard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void modelFollowsFlags();
    void modelShowsNewUnitAtNextSelect();
    void infoAnnouncesEverySelect();
    void nameRule_data();
    void nameRule();
    void recasing_data();
    void recasing();
    void clearFillsDefaults();
    void namePartsKeptOrCut();
    void refreshOfDeletedPersonMakesItNew();
    void externalIdReading();
    void billNumberShown_data();
    void billNumberShown();
    void proposedMoments_data();
    void proposedMoments();
    void stayDialogRefusals();
    void rateTextKeepsTypedPercent();
    void amountReading_data();
    void amountReading();
    void cardWriteCreatesThenUpdates();
    void writeNeedsRight();
    void firstStayCreatesPersonFirst();

private:
    std::unique_ptr<LoggedUser> user;
    MessageRecorder boxes;
};

void TestCard::initTestCase()
{
    QVERIFY(TestDatabase::open());
    const QStringList fixture{
        "insert into org_info values(701, 'Главное', null, null, null, null, null, null, null, null),"
        " (702, 'Филиал', null, null, null, null, null, null, null, null)",
        "insert into rooms values(901, '204', 2, 2, null, null, 701)",
        "insert into checkout_formulas_periods values(DEFAULT, (select min(id) from checkout_formulas),"
        " '12:00', '12:00', 'checkout')",
        "insert into rates values(951, '%2 особый', 'Место', 1500, 100.5, '2024-01-01', '2099-12-31', 1, true, null, null, null,"
        " (select min(id) from checkout_formulas))",
        "insert into rate_room_mappings values(951, 901)",
        "insert into ph_person values (161, 'Иванов', 'Иван', 'Иванович', '1990-05-01', true, '000000', 'Тула',"
        " null, null, 0, null, null, 701)",
    };
    for (const QString &statement : fixture)
        QVERIFY2(run(statement).isActive(), qPrintable(statement));
    user = std::make_unique<LoggedUser>();
    QVERIFY(user->isLoggedIn());
    for (const char *node : {"ph_person", "accm_payments", "accommodation"})
        user->grant(QString::fromLatin1(node), true, true);
    LoginStateManager::instance()->setOrganizationInfo(*OrganizationInfos::instance()->byId(701, false));
}

void TestCard::init()
{
    boxes.clear();
}

void TestCard::cleanup()
{
    Clock::set(QDateTime());
}

void TestCard::modelFollowsFlags()
{
    PersonsTableModel model;
    auto tester = checkModel(&model);
    QVERIFY(!model.getTargetDate().isValid());
    model.select();
    const int all = model.rowCount();
    QVERIFY(all >= 1);

    model.setTargetDate(QDate(2001, 3, 15));
    model.setDateFilterEnabled(true);
    QCOMPARE(model.rowCount(), all); // no reload before select()
    model.setYearFilterEnabled(true);
    model.select();
    const int both = model.rowCount();
    model.setYearFilterEnabled(false);
    model.select();
    QCOMPARE(model.rowCount(), both);

    model.setDateFilterEnabled(false);
    model.setYearFilterEnabled(true);
    model.select();
    const int march = model.rowCount();
    model.setTargetDate(QDate(2001, 1, 1));
    model.select();
    QCOMPARE(model.rowCount(), march);
}

void TestCard::modelShowsNewUnitAtNextSelect()
{
    PersonsTableModel model;
    auto tester = checkModel(&model);
    model.select();
    const bool sawIvanov = std::any_of(model.entries.cbegin(), model.entries.cend(),
                                       [](const PersonViewEntry &row) { return row.getId() == 161; });
    QVERIFY(sawIvanov);
    LoginStateManager::instance()->setOrganizationInfo(*OrganizationInfos::instance()->byId(702, false));
    const int before = model.rowCount();
    QCOMPARE(model.rowCount(), before);
    model.select();
    const bool stillIvanov = std::any_of(model.entries.cbegin(), model.entries.cend(),
                                         [](const PersonViewEntry &row) { return row.getId() == 161; });
    LoginStateManager::instance()->setOrganizationInfo(*OrganizationInfos::instance()->byId(701, false));
    QVERIFY(!stillIvanov);
}

void TestCard::infoAnnouncesEverySelect()
{
    InfoWidget window;
    QSignalSpy spy(&window, &InfoWidget::infoEntriesAmountChanged);
    window.select();
    window.select();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toInt(), window.findChild<QTableView *>()->model()->rowCount());
    QCOMPARE(window.windowTitle(), QString("MainWindow"));
}

void TestCard::nameRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("possible");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("spaces") << "   " << false;
    QTest::newRow("two words") << "иванов иван" << false;
    QTest::newRow("three words") << "иванов иван иванович" << true;
    QTest::newRow("four words") << "Иванов Иван Иванович Младший" << true;
    QTest::newRow("inner spaces") << "  иванов   иван  " << false;
}

void TestCard::nameRule()
{
    QFETCH(QString, text);
    QFETCH(bool, possible);
    PersonalInfoWidget form;
    form.clear();
    QSignalSpy spy(&form, &PersonalInfoWidget::writePossibleUpdated);
    auto *fio = form.findChild<QLineEdit *>("fioLineEdit");
    fio->setText("x");
    fio->setText(text);
    QCOMPARE(spy.last().at(0).toBool(), possible);
}

void TestCard::recasing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("lower") << "иванов иван иванович" << "Иванов Иван Иванович ";
    QTest::newRow("inner capitals kept") << "иВАНОВ McLeod" << "ИВАНОВ McLeod ";
    QTest::newRow("yo") << "ёжиков" << "Ёжиков ";
    QTest::newRow("digit") << "1abc" << "1abc ";
    QTest::newRow("empty") << "" << " ";
}

void TestCard::recasing()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    PersonalInfoWidget form;
    form.clear();
    auto *fio = form.findChild<QLineEdit *>("fioLineEdit");
    fio->setText(typed);
    form.fixTextRegister();
    QCOMPARE(fio->text(), shown);
}

void TestCard::clearFillsDefaults()
{
    PersonalInfoWidget form;
    QSignalSpy spy(&form, &PersonalInfoWidget::writePossibleUpdated);
    form.clear();
    QCOMPARE(form.findChild<QLineEdit *>("passportTypeLineEdit")->text(), QString("Паспорт гражданина РФ"));
    QCOMPARE(form.findChild<QDateEdit *>("birthDateEdit")->date(), QDate(1900, 1, 1));
    QCOMPARE(form.findChild<QDateEdit *>("passportDateEdit")->date(), QDate(1900, 1, 1));
    QCOMPARE(form.findChild<QComboBox *>("genderComboBox")->currentIndex(), 0);
    QVERIFY(form.isSensitiveInfoVisible());
    QCOMPARE(form.findChild<QLineEdit *>("passportSeriesLineEdit")->echoMode(), QLineEdit::Normal);
    QCOMPARE(spy.last().at(0).toBool(), false);

    form.setPerson(*Persons::instance()->byId(161, true));
    QVERIFY(!form.isSensitiveInfoVisible());
    QCOMPARE(form.findChild<QLineEdit *>("passportSeriesLineEdit")->echoMode(), QLineEdit::Password);
    QVERIFY(!form.findChild<QLineEdit *>("passportTypeLineEdit")->isEnabled());
}

void TestCard::namePartsKeptOrCut()
{
    PersonalInfoWidget form;
    form.setPerson(*Persons::instance()->byId(161, true));
    auto *fio = form.findChild<QLineEdit *>("fioLineEdit");
    fio->setText("Петров Пётр");
    Person cut = form.getPerson();
    QCOMPARE(cut.getSurname(), QString("Петров"));
    QCOMPARE(cut.getName(), QString("Пётр"));
    QCOMPARE(cut.getSecondaryName(), QString("Иванович"));
    fio->setText("А Б В Г");
    const Person longer = form.getPerson();
    QCOMPARE(longer.getFio(), QString("А Б В"));
}

void TestCard::refreshOfDeletedPersonMakesItNew()
{
    const int id = value("insert into ph_person values (DEFAULT, 'Удалённый', 'Иван', 'Иванович', null, true,"
                         " '000000', null, null, null, 0, null, null, null) returning id").toInt();
    PersonalInfoWidget form;
    form.setPerson(*Persons::instance()->byId(id, true));
    run("delete from ph_person where id = :id", {{":id", id}});
    form.refresh();
    QCOMPARE(form.getPerson().getId(), -1);
    QCOMPARE(boxes.count(Messages::Kind::Warning), 1);
    QCOMPARE(form.findChild<QLineEdit *>("fioLineEdit")->text(), QString("Удалённый Иван Иванович"));
}

void TestCard::externalIdReading()
{
    PersonalInfoWidget form;
    form.clear();
    auto *field = form.findChild<QLineEdit *>("externalIdLineEdit");
    QVERIFY(!form.getPerson().getExternalId());
    field->setText("-");
    QCOMPARE(form.getPerson().getExternalId(), std::optional<int>(0));
    QCOMPARE(form.getPerson().getAdmin()->getId(), user->id());
}

void TestCard::billNumberShown_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0 << false << "0000";
    QTest::newRow("one") << 1 << true << "0001";
    QTest::newRow("five digits") << 12345 << true << "12345";
}

void TestCard::billNumberShown()
{
    QFETCH(int, number);
    QFETCH(bool, visible);
    QFETCH(QString, text);
    AccommodationWidget panel;
    panel.setBillNum(number);
    QCOMPARE(panel.findChild<QWidget *>("numWrapper")->isVisibleTo(&panel), visible);
    QCOMPARE(panel.findChild<QLabel *>("billNumLabel")->text(), text);
}

void TestCard::proposedMoments_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("in");
    QTest::addColumn<QDateTime>("out");
    const QDate day(2024, 5, 10);
    QTest::newRow("10:29:59") << QDateTime(day, QTime(10, 29, 59)) << QDateTime(day, QTime(10, 0))
                              << QDateTime(day, QTime(12, 0));
    QTest::newRow("10:30") << QDateTime(day, QTime(10, 30)) << QDateTime(day, QTime(11, 0))
                           << QDateTime(day, QTime(12, 0));
    QTest::newRow("checkout hour") << QDateTime(day, QTime(11, 40)) << QDateTime(day, QTime(12, 0))
                                   << QDateTime(day, QTime(12, 0));
    QTest::newRow("after checkout") << QDateTime(day, QTime(13, 0)) << QDateTime(day, QTime(13, 0))
                                    << QDateTime(day.addDays(1), QTime(12, 0));
    QTest::newRow("23:30") << QDateTime(day, QTime(23, 30)) << QDateTime(day.addDays(1), QTime(0, 0))
                           << QDateTime(day.addDays(1), QTime(12, 0));
}

void TestCard::proposedMoments()
{
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, in);
    QFETCH(QDateTime, out);
    Clock::set(now);
    AccommodationDialog dialog;
    dialog.fetch();
    dialog.clear();
    const AccommodationEntry entry = dialog.getEntity();
    QCOMPARE(entry.getDateIn(), in);
    QCOMPARE(entry.getDateOut(), out);
    QCOMPARE(entry.getId(), -1);
}

void TestCard::stayDialogRefusals()
{
    Clock::set(QDateTime(QDate(2024, 5, 10), QTime(9, 0)));
    AccommodationDialog dialog;
    dialog.fetch();
    dialog.clear();
    QVERIFY(dialog.validate());
    dialog.setOutDate(QDate(2024, 5, 1));
    QCOMPARE(dialog.getEntity().getDateIn().date(), QDate(2024, 4, 30));

    auto *rates = dialog.findChild<QComboBox *>("rateComboBox");
    rates->clear();
    QVERIFY(!dialog.validate());
    QCOMPARE(dialog.validationError(), QString("Тариф должен быть выбран!"));
    dialog.findChild<QComboBox *>("numberComboBox")->clear();
    QCOMPARE(dialog.validationError(), QString("Номер должен быть выбран!"));
    dialog.findChild<QDateEdit *>("dateOut")->setDate(QDate(2024, 4, 1));
    QCOMPARE(dialog.validationError(), QString("Дата заезда должна быть раньше даты выезда!"));
}

void TestCard::rateTextKeepsTypedPercent()
{
    Clock::set(QDateTime(QDate(2024, 5, 10), QTime(9, 0)));
    AccommodationDialog dialog;
    dialog.fetch();
    dialog.clear();
    auto *rates = dialog.findChild<QComboBox *>("rateComboBox");
    QCOMPARE(rates->count(), 1);
    QCOMPARE(rates->itemText(0), QString("%2 особый 1500/100.5"));
    QCOMPARE(dialog.getEntity().getRate().getId(), 951);
    QCOMPARE(dialog.getEntity().getRoom().getId(), 901);
}

void TestCard::amountReading_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("sum");
    for (const char *locale : {"ru_RU", "C"}) {
        const QByteArray name(locale);
        QTest::newRow(name + " point") << QString(locale) << "1234.50" << true << 1234.5;
        QTest::newRow(name + " comma") << QString(locale) << "1234,5" << true << 1234.5;
        QTest::newRow(name + " separator only") << QString(locale) << "," << false << 0.0;
        QTest::newRow(name + " empty") << QString(locale) << "" << true << 0.0;
    }
}

void TestCard::amountReading()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, sum);
    const QLocale saved;
    QLocale::setDefault(QLocale(locale));
    {
        PaymentsDialog dialog;
        dialog.clear();
        auto *amount = dialog.findChild<QLineEdit *>("amountLineEdit");
        int position = 0;
        QString exponent("1e5");
        QCOMPARE(amount->validator()->validate(exponent, position), QValidator::Invalid);
        amount->setText(text);
        QCOMPARE(amount->text(), text);
        // No pay type: the amount check comes second.
        QCOMPARE(dialog.validationError(), QString("Способ оплаты должен быть выбран!"));
        QCOMPARE(dialog.getEntity().getSumm() == sum || !valid, true);
    }
    QLocale::setDefault(saved);
}

void TestCard::cardWriteCreatesThenUpdates()
{
    PersonRegistrationCardWindow card;
    card.clear();
    QCOMPARE(card.windowTitle(), QString("Регистрационная карта"));
    QSignalSpy changed(&card, &PersonRegistrationCardWindow::dataChanged);
    auto *fio = card.findChild<QLineEdit *>("fioLineEdit");
    fio->setText("Новиков Николай Петрович");
    auto *writeButton = card.findChild<QPushButton *>("writePushButton");
    QVERIFY(writeButton->isEnabled());
    const int before = value("select count(*) from ph_person").toInt();
    QVERIFY(card.write());
    const int id = card.getPerson().getId();
    QVERIFY(id > 0);
    QCOMPARE(card.windowTitle(), QString("Новиков Николай Петрович"));
    QCOMPARE(changed.count(), 1);
    // Written before any stay: unregistered, with no bill number.
    QVERIFY(value("select adm from ph_person where id = :id", {{":id", id}}).isNull());
    QCOMPARE(value("select bill_num from ph_person where id = :id", {{":id", id}}).toInt(), 0);

    fio->setText("Новиков Николай Павлович");
    QVERIFY(card.write());
    QCOMPARE(card.getPerson().getId(), id);
    QCOMPARE(value("select count(*) from ph_person").toInt(), before + 1);
    QCOMPARE(value("select fname from ph_person where id = :id", {{":id", id}}).toString(),
             QString("Павлович"));

    fio->setText("Новиков Николай");
    QVERIFY(!writeButton->isEnabled());
}

void TestCard::writeNeedsRight()
{
    PersonRegistrationCardWindow card;
    card.clear();
    card.findChild<QLineEdit *>("fioLineEdit")->setText("Без Прав Пишущий");
    user->grant("ph_person", true, false);
    const bool written = card.write();
    user->grant("ph_person", true, true);
    QVERIFY(!written);
    QCOMPARE(card.getPerson().getId(), -1);
}

void TestCard::firstStayCreatesPersonFirst()
{
    Clock::set(QDateTime(QDate(2024, 5, 10), QTime(9, 0)));
    PersonRegistrationCardWindow card;
    card.clear();
    QSignalSpy changed(&card, &PersonRegistrationCardWindow::dataChanged);
    card.findChild<QLineEdit *>("fioLineEdit")->setText("Жильцов Жан Жанович");
    auto *panel = card.findChild<AccommodationWidget *>("accommodationInfoWidget");
    ModalDriver driver;
    driver.onNextModal([](QWidget *modal) {
        modal->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        // A refused OK must not leave the test waiting on the dialog.
        if (modal->isVisible())
            qobject_cast<QDialog *>(modal)->reject();
    });
    panel->addAccommodationEntry();
    QVERIFY(driver.acted());
    const Person stored = card.getPerson();
    QVERIFY(stored.getId() > 0);
    QCOMPARE(stored.getAdmin()->getId(), user->id());
    QCOMPARE(stored.getOrganizationInfo()->getId(), 701);
    QVERIFY(stored.getBillNumber() > 0);
    QCOMPARE(value("select count(*) from accommodation where whom = :id", {{":id", stored.getId()}}).toInt(),
             1);
    QCOMPARE(value("select count(*) from audit where what like 'Добавлена запись о проживании:%'")
                 .toInt(),
             1);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(panel->findChild<QLabel *>("billNumLabel")->text(),
             QStringLiteral("%1").arg(stored.getBillNumber(), 4, 10, QLatin1Char('0')));
}

QTEST_MAIN(TestCard)
#include "tst_card.moc"
