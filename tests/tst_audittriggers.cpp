#include "data/sqldriver.h"
#include "data/audit.h"
#include "login/loginstatemanager.h"
#include "testdatabase.h"
#include "testusers.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

// The server journals every change of persons, payments and stays under the
// logged user; the audit-trail export finds those entries by its own statements.
class TestAuditTriggers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void changesAreJournalled_data();
    void changesAreJournalled();
    void exportFindsSimplifiedName_data();
    void exportFindsSimplifiedName();
    void otherPersonsEntriesAreNotSelected();
    void authorIsTheLoggedUser_data();
    void authorIsTheLoggedUser();
    void entriesKeepTheirAuthor();
    void everyWrittenTableIsJournalled();
    void moneyFiguresChangesAreJournalled_data();
    void moneyFiguresChangesAreJournalled();
    void clientEntriesCannotPassForTheServers();
    void repricingIsJournalledOnce_data();
    void repricingIsJournalledOnce();
    void longValuesAreCutInTheServersEntries_data();
    void longValuesAreCutInTheServersEntries();
    void clientRowsAreBoundedPerUser_data();
    void clientRowsAreBoundedPerUser();

private:
    int addPerson(const QString &surname, const QString &name, const QString &patronymic, int id = 0);
    int addStay(int person, int onRate = 0, const QDateTime &checkOut = QDateTime());
    int addPayment(int person);

    int cashier = 0;
    int room = 0;
    int rate = 0;
    int payType = 0;
};

namespace {

struct Entry
{
    QString user;
    QString what;
    QString location;
};

// The rows are written as a client of the logged user writes them.
QSqlQuery run(const QString &statement, const QVariantMap &bindings = {})
{
    return TestDatabase::runAsLoggedUser(statement, bindings);
}

int firstValue(const QString &statement, const QVariantMap &binds = {})
{
    QSqlQuery query = run(statement, binds);
    return query.next() ? query.value(0).toInt() : 0;
}

void logIn(const QString &password)
{
    QVERIFY(LoginStateManager::instance()->login(password));
}

const QString cashierPassword = QStringLiteral("cashier-pass");

// The person's name as the export builds it from the person's row.
QString exportName(int person)
{
    QSqlQuery query = run(QStringLiteral("select surname,name,fname from ph_person where id = :id"),
                          {{QStringLiteral(":id"), person}});
    if (!query.next())
        return QString();
    return (query.value(0).toString() + QLatin1Char(' ') + query.value(1).toString() + QLatin1Char(' ')
            + query.value(2).toString())
        .simplified();
}

// The server's regular expression that finds the text literally: a backslash
// before a letter is an escape of its own there, so only the characters with a
// meaning are escaped.
QString regexLiteral(const QString &text)
{
    static const QString special = QStringLiteral("\\^$.|?*+()[]{}");
    QString escaped;
    for (const QChar c : text) {
        if (special.contains(c))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

// One block of the journal, selected by the person's id at its place in the
// journalled row (and, for payments and stays, the name after it).
QList<Entry> exportBlock(const QString &location, int person, const QString &name)
{
    const QString statement = QStringLiteral("select date, users.fio, what, wher from audit left join users on"
                                             " users.id=audit.who where wher=:location and what ~ :pattern order by"
                                             " audit.id asc");
    const QString rowStart = QStringLiteral("^[^(]*\\(");
    const QString pattern = location == QLatin1String("ph_person")
                                ? rowStart + QString::number(person) + QLatin1Char(',')
                                : rowStart + QStringLiteral("[0-9]+,%1\\(").arg(person)
                                      + regexLiteral(name);
    QSqlQuery query = run(statement, {{QStringLiteral(":location"), location}, {QStringLiteral(":pattern"), pattern}});
    QList<Entry> entries;
    while (query.next())
        entries << Entry{query.value(1).toString(), query.value(2).toString(), query.value(3).toString()};
    return entries;
}

QStringList prefixes(const QList<Entry> &entries)
{
    QStringList result;
    for (const Entry &entry : entries)
        result << entry.what.section(QLatin1Char(':'), 0, 0);
    return result;
}

} // namespace

int TestAuditTriggers::addPerson(const QString &surname, const QString &name, const QString &patronymic, int id)
{
    return firstValue(QStringLiteral("insert into ph_person values(%1, :surname, :name, :fname, null, true, '000000',"
                                     " null, null, null, 0, null, null, null) returning id")
                          .arg(id > 0 ? QString::number(id) : QStringLiteral("DEFAULT")),
                      {{QStringLiteral(":surname"), surname},
                       {QStringLiteral(":name"), name},
                       {QStringLiteral(":fname"), patronymic}});
}

// Through the server's actions, as the program writes money: the server stamps
// the registrar or cashier and the stay's sum.
int TestAuditTriggers::addStay(int person, int onRate, const QDateTime &checkOut)
{
    return firstValue(QStringLiteral("select stay_add(gen_random_uuid(), :id, :room, :sd, :ed, :rate)"),
                      {{QStringLiteral(":id"), person},
                       {QStringLiteral(":room"), room},
                       {QStringLiteral(":sd"), QDateTime(QDate(2024, 3, 1), QTime(14, 0))},
                       {QStringLiteral(":ed"), checkOut.isValid() ? checkOut : QDateTime(QDate(2024, 3, 5), QTime(12, 0))},
                       {QStringLiteral(":rate"), onRate > 0 ? onRate : rate}});
}

int TestAuditTriggers::addPayment(int person)
{
    return firstValue(QStringLiteral("select payment_take(gen_random_uuid(), :who, :summ, :pay_date, :pay_type,"
                                     " :payer)"),
                      {{QStringLiteral(":who"), person},
                       {QStringLiteral(":summ"), 1500.5},
                       {QStringLiteral(":pay_date"), QDateTime(QDate(2024, 3, 1), QTime(15, 0))},
                       {QStringLiteral(":pay_type"), payType},
                       {QStringLiteral(":payer"), QVariant(QVariant::Int)}});
}

void TestAuditTriggers::initTestCase()
{
    QVERIFY(TestDatabase::open());
    cashier = TestUsers::create(QStringLiteral("Кассирова Анна Павловна"), cashierPassword).getId();
    QVERIFY(TestUsers::grant(cashier, QStringLiteral("ph_person"), true, true));
    QVERIFY(TestUsers::grant(cashier, QStringLiteral("accm_payments"), true, true));
    QVERIFY(TestUsers::grant(cashier, QStringLiteral("rates"), true, true)); // re-pricing a rate's stays
    room = firstValue(QStringLiteral("insert into rooms values(DEFAULT, '101', 1, 2, null, null, null) returning id"));
    rate = firstValue(QStringLiteral("insert into rates values(DEFAULT, 'Стандарт', 'Место', 1000, 100, null, null, 1,"
                                     " true, null, null, null, (select min(id) from checkout_formulas)) returning id"));
    payType = firstValue(QStringLiteral("insert into pay_type values(DEFAULT, 'Наличные', 1, null, null, null, null)"
                                        " returning id"));
    QVERIFY(cashier > 0 && room > 0 && rate > 0 && payType > 0);
    QVERIFY(TestDatabase::offerEveryRate());
}

void TestAuditTriggers::init()
{
    if (LoginStateManager::instance()->getLoggedUser().getId() != cashier)
        logIn(cashierPassword);
}

void TestAuditTriggers::changesAreJournalled_data()
{
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QStringList>("expected");

    // Each change is one action on the person's stay or payment; the sum the
    // stay's write stores belongs to the write and is not journalled apart.
    const QString moveStay = QStringLiteral("select stay_edit(gen_random_uuid(), a.id, null, a.room, a.dat_in,"
                                            " a.dat_out + interval '1 day', a.rate) from accommodation a"
                                            " where a.id = :stay");
    QTest::newRow("stay added") << QStringList() << "accommodation" << QStringList{"Добавлено"};
    QTest::newRow("stay moved") << QStringList{moveStay} << "accommodation"
                                << QStringList{"Добавлено", "Изменено"};
    // Nothing to re-price: the sums stand as the rate gives them.
    QTest::newRow("stays re-priced") << QStringList{"select reprice_rate_stays(gen_random_uuid(), :rate)"}
                                     << "accommodation" << QStringList{"Добавлено"};
    QTest::newRow("stay deleted") << QStringList{"select stay_delete(gen_random_uuid(), :stay)"} << "accommodation"
                                  << QStringList{"Добавлено", "Удалено"};
    QTest::newRow("payment added") << QStringList() << "payments" << QStringList{"Добавлено"};
    QTest::newRow("payment edited and deleted")
        << QStringList{"select payment_edit(gen_random_uuid(), p.id, null, :person, 2000, p.pay_date, p.pay_type,"
                       " p.payer) from payments p where p.id = :payment",
                       "select payment_delete(gen_random_uuid(), :payment)"}
        << "payments" << QStringList{"Добавлено", "Изменено", "Удалено"};
    QTest::newRow("person deleted")
        << QStringList{"select stay_delete(gen_random_uuid(), a.id) from accommodation a where a.whom = :person",
                       "select payment_delete(gen_random_uuid(), p.id) from payments p where p.whom = :person",
                       "delete from ph_person where id = :person"}
        << "ph_person" << QStringList{"Добавлено", "Удалено"};
}

void TestAuditTriggers::changesAreJournalled()
{
    QFETCH(QStringList, changes);
    QFETCH(QString, location);
    QFETCH(QStringList, expected);

    const int person = addPerson(QStringLiteral("Иванов"), QStringLiteral("Иван"), QStringLiteral("Иванович"));
    const int stay = addStay(person);
    const int payment = addPayment(person);
    const QVariantMap ids = {{QStringLiteral(":person"), person},
                             {QStringLiteral(":stay"), stay},
                             {QStringLiteral(":payment"), payment},
                             {QStringLiteral(":rate"), rate}};
    for (const QString &change : changes) {
        QVariantMap binds;
        for (auto id = ids.cbegin(); id != ids.cend(); ++id) {
            if (change.contains(id.key()))
                binds.insert(id.key(), id.value());
        }
        QSqlQuery query = run(change, binds);
        QVERIFY2(query.isActive(), qPrintable(change));
    }

    const QString name = QStringLiteral("Иванов Иван Иванович");
    const QList<Entry> entries = exportBlock(location, person, location == QLatin1String("ph_person")
                                                                   ? QString()
                                                                   : exportName(person));
    QCOMPARE(prefixes(entries), expected);
    const QString reference = location == QLatin1String("ph_person")
                                  ? QStringLiteral("(%1,Иванов,Иван,Иванович,").arg(person)
                                  : QStringLiteral(",%1(%2)").arg(person).arg(name);
    for (const Entry &entry : entries) {
        QCOMPARE(entry.location, location);
        QCOMPARE(entry.user, QStringLiteral("Кассирова Анна Павловна"));
        QVERIFY2(entry.what.contains(reference), qPrintable(entry.what));
    }
}

void TestAuditTriggers::exportFindsSimplifiedName_data()
{
    QTest::addColumn<QString>("surname");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("patronymic");

    QTest::newRow("full name") << "Петров" << "Пётр" << "Петрович";
    QTest::newRow("no patronymic") << "Ким" << "Ли" << QString();
    QTest::newRow("blanks around and inside") << "  Сидорова " << "Анна  Мария" << "\tИвановна";
    QTest::newRow("quote in the name") << "Д'Арк" << "Жанна" << QString();
}

// The export asks for the name the way it reads it: parts joined by blanks,
// white space simplified, quotes doubled in its statement.
void TestAuditTriggers::exportFindsSimplifiedName()
{
    QFETCH(QString, surname);
    QFETCH(QString, name);
    QFETCH(QString, patronymic);

    const int person = addPerson(surname, name, patronymic);
    addStay(person);
    addPayment(person);
    const QString fio = exportName(person);
    QCOMPARE(exportBlock(QStringLiteral("payments"), person, fio).size(), 1);
    QCOMPARE(exportBlock(QStringLiteral("accommodation"), person, fio).size(), 1);
}

// A person whose id begins like another's does not collect the other's entries.
void TestAuditTriggers::otherPersonsEntriesAreNotSelected()
{
    const int shortId = addPerson(QStringLiteral("Орлов"), QStringLiteral("Олег"), QString(), 7001);
    const int longId = addPerson(QStringLiteral("Орлов"), QStringLiteral("Олег"), QString(), 70011);
    QCOMPARE(shortId, 7001);
    QCOMPARE(longId, 70011);
    addStay(longId);
    addPayment(longId);
    addPerson(QStringLiteral("Орлов"), QStringLiteral("Олег"), QString(), 70012);
    run(QStringLiteral("delete from ph_person where id = :id"), {{QStringLiteral(":id"), 70012}});

    const QString fio = exportName(shortId);
    QVERIFY(exportBlock(QStringLiteral("payments"), shortId, fio).isEmpty());
    QVERIFY(exportBlock(QStringLiteral("accommodation"), shortId, fio).isEmpty());
    QCOMPARE(exportBlock(QStringLiteral("ph_person"), 7001, QString()).size(), 1); // its own addition
    QCOMPARE(exportBlock(QStringLiteral("payments"), longId, fio).size(), 1);
    QCOMPARE(exportBlock(QStringLiteral("ph_person"), 70012, QString()).size(), 2);
}

void TestAuditTriggers::authorIsTheLoggedUser_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("loggedIn");

    QTest::newRow("logged user") << "" << true;
    QTest::newRow("another user named by the client") << "%1" << true;
    QTest::newRow("a setting that is no user") << "admin" << true;
    QTest::newRow("nobody logged in") << "" << false;
}

// The author is the user the server logged in; a user id the client sets
// changes nothing, and without a login the write is refused and nothing is
// journalled.
void TestAuditTriggers::authorIsTheLoggedUser()
{
    QFETCH(QString, setting);
    QFETCH(bool, loggedIn);

    const int person = addPerson(QStringLiteral("Зайцев"), QStringLiteral("Павел"), QStringLiteral("Юрьевич"));
    User other;
    {
        const TestDatabase::SystemScope system; // the cashier may not add users
        other = TestUsers::create(QStringLiteral("Другой"), QStringLiteral("other-%1").arg(person));
    }
    QVERIFY(other.getId() > 0);
    run(QStringLiteral("select set_config('app.user_id', :id, false)"),
        {{QStringLiteral(":id"), setting.arg(other.getId())}});
    if (!loggedIn)
        LoginStateManager::instance()->logout();
    QCOMPARE(addPayment(person) > 0, loggedIn);

    const QList<Entry> entries = exportBlock(QStringLiteral("payments"), person, exportName(person));
    QCOMPARE(entries.size(), loggedIn ? 1 : 0);
    if (loggedIn)
        QCOMPARE(entries.first().user, QStringLiteral("Кассирова Анна Павловна"));
    QCOMPARE(firstValue(QStringLiteral("select count(*) from audit where who is distinct from :cashier"
                                       " and what ~ :pattern"),
                        {{QStringLiteral(":cashier"), cashier},
                         {QStringLiteral(":pattern"), QStringLiteral(",%1\\(").arg(person)}}),
             0);
}

// The journal keeps a deleted user's entries; the export shows them without a name.
void TestAuditTriggers::entriesKeepTheirAuthor()
{
    int author = 0;
    {
        const TestDatabase::SystemScope system; // the cashier may not add users
        author = TestUsers::create(QStringLiteral("Временный"), QStringLiteral("author-pass")).getId();
    }
    QVERIFY(TestUsers::grant(author, QStringLiteral("ph_person"), true, true));
    QVERIFY(TestUsers::grant(author, QStringLiteral("accm_payments"), true, true));
    logIn(QStringLiteral("author-pass"));
    const int person = addPerson(QStringLiteral("Лебедев"), QStringLiteral("Роман"), QString());
    addPayment(person);
    logIn(cashierPassword);

    // A user the journal names stays, even for the owner, so that no entry loses its author.
    QVERIFY(!TestDatabase::runAsOwner(QStringLiteral("select delete_user(%1)").arg(author)));
    QVERIFY(!TestDatabase::runAsOwner(QStringLiteral("delete from users where id = %1").arg(author)));
    QCOMPARE(TestDatabase::ownerValue(QStringLiteral("select count(*) from users where id = %1").arg(author)).toInt(), 1);
    const QList<Entry> entries = exportBlock(QStringLiteral("payments"), person, exportName(person));
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().user, QStringLiteral("Временный"));
}

// The catalogue: every table the program's login may write, but the journal
// itself, every table of money the server's actions write for it, and every
// table a cascade from one changes, has the server's journal trigger for each
// kind of change, on whole rows, under a location no client entry may take; so
// a table added later cannot be left out. A stay's update leaves out its sum
// alone, which the re-pricing journals in an entry of its own.
void TestAuditTriggers::everyWrittenTableIsJournalled()
{
    QSqlQuery query(TestDatabase::ownerConnection());
    QVERIFY(query.exec(QStringLiteral(R"(
with money as (
    select unnest(array['payments', 'receipts', 'paid_education_receipts', 'transport_services_receipts',
                        'accommodation']::name[]) as relname),
direct as (
    select c.oid, c.relname from pg_class c
    where c.relnamespace = 'public'::regnamespace and c.relkind in ('r', 'p') and c.relname <> 'audit'
      and (has_table_privilege('divivored_app', c.oid, 'insert') or has_table_privilege('divivored_app', c.oid, 'update')
           or has_table_privilege('divivored_app', c.oid, 'delete')
           or c.relname in (select m.relname from money m))),
written as (    -- and the tables a foreign key's cascade from those changes, but the server's derived figures
                -- and the links of returns, made and dropped with the return whose own entry tells it
    select d.oid, d.relname from direct d
    union
    select c.oid, c.relname from pg_class c join pg_constraint k on k.conrelid = c.oid and k.contype = 'f'
    where (k.confdeltype in ('c', 'n', 'd') or k.confupdtype in ('c', 'n', 'd'))
      and k.confrelid in (select d.oid from direct d)
      and c.relname not in ('person_figures', 'checkout_terms', 'rate_terms', 'receipt_returns',
                            'paid_education_receipt_returns', 'transport_service_receipt_returns')),
journal as (
    select t.tgrelid, t.tgtype, pg_get_triggerdef(t.oid) as definition from pg_trigger t
    where t.tgfoid = 'audit_row_change'::regproc
      and t.tgtype & 1 = 1 and t.tgtype & (2 | 64) = 0    -- for each row, after the change
      and (t.tgqual is null or pg_get_triggerdef(t.oid) like '%WHEN ((old.* IS DISTINCT FROM new.*))%'
           -- a stay's every column but its sum
           or (t.tgrelid = 'accommodation'::regclass and pg_get_triggerdef(t.oid) not like '%summ%'
               and not exists (select 1 from pg_attribute a
                               where a.attrelid = t.tgrelid and a.attnum > 0 and not a.attisdropped
                                 and a.attname <> 'summ'
                                 and (pg_get_triggerdef(t.oid) not like '%old.' || a.attname || '%'
                                      or pg_get_triggerdef(t.oid) not like '%new.' || a.attname || '%')))))
select (select count(*) from written),
       coalesce((select string_agg(w.relname, ', ' order by w.relname) from written w
                 where not exists (select 1 from journal j where j.tgrelid = w.oid and j.tgtype & 4 <> 0)
                    or not exists (select 1 from journal j where j.tgrelid = w.oid and j.tgtype & 8 <> 0)
                    or not exists (select 1 from journal j where j.tgrelid = w.oid and j.tgtype & 16 <> 0)), ''),
       coalesce((select string_agg(distinct l.wher, ', ') from journal j join journal_locations l
                 on j.definition like '%audit_row_change(''' || l.wher || ''')'), ''),
       (select string_agg(m.relname, ', ' order by m.relname) from money m
        where exists (select 1 from written w where w.relname = m.relname)
          and not has_table_privilege('divivored_app', m.relname::regclass, 'insert')))")));
    QVERIFY(query.next());
    QVERIFY2(query.value(0).toInt() >= 25, "the login writes the reference data, the persons and the money");
    QCOMPARE(query.value(1).toString(), QString());
    QCOMPARE(query.value(2).toString(), QString());
    // The money tables are in the catalogue though the login writes none of them itself.
    QCOMPARE(query.value(3).toString(), QStringLiteral("accommodation, paid_education_receipts, payments, receipts, "
                                                       "transport_services_receipts"));
}

void TestAuditTriggers::moneyFiguresChangesAreJournalled_data()
{
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QStringList>("locations"); // of the entries the changes add, in order

    const QString period = QStringLiteral("update checkout_formulas_periods set start = '%1', \"end\" = '%1'"
                                          " where formula = (select min(id) from checkout_formulas)"
                                          " and type = 'checkout'");
    const QString reprice = QStringLiteral("select reprice_formula_stays(gen_random_uuid(),"
                                           " (select min(id) from checkout_formulas))");
    QTest::newRow("a stay's sum re-run under a period changed for a while")
        << QStringList{period.arg(QStringLiteral("10:00")), reprice, period.arg(QStringLiteral("12:00")), reprice}
        << QStringList{"checkout_formulas_periods", "accommodation", "checkout_formulas_periods", "accommodation"};
    QTest::newRow("a rate's formula")
        << QStringList{"update rates set formula = formula where id = :rate",
                       "update rates set formula = :formula where id = :rate"}
        << QStringList{"rates (сервер)"};
    QTest::newRow("a programme's cost")
        << QStringList{"update learning_progs set cost = 7800 where id = :programme"}
        << QStringList{"learning_progs"};
    QTest::newRow("a pay type's kind")
        << QStringList{"update pay_type set type = -1 where id = :payType"} << QStringList{"pay_type (сервер)"};
    QTest::newRow("the forecast rate")
        << QStringList{"update rate_filter_value set value = value + 1"} << QStringList{"rate_filter_value"};
}

// What money figures are made of changes on the journal, with the row before
// and after, whoever sends it and whatever right it takes.
void TestAuditTriggers::moneyFiguresChangesAreJournalled()
{
    QFETCH(QStringList, changes);
    QFETCH(QStringList, locations);
    const int person = addPerson(QStringLiteral("Смирнов"), QStringLiteral("Олег"), QStringLiteral("Ильич"));
    const int stay = addStay(person);
    // Made by the system user: the cashier may change none of them.
    const int programme = TestDatabase::value(QStringLiteral("insert into learning_progs (name, paid, cost) values"
                                                             " ('Охрана труда', true, 1000) returning id"))
                              .toInt();
    const int kind = TestDatabase::value(QStringLiteral("insert into pay_type values(DEFAULT, 'Карта', 1, null, null,"
                                                        " null, null) returning id"))
                         .toInt();
    const int formula = TestDatabase::value(QStringLiteral("insert into checkout_formulas (name) values"
                                                           " ('Сутки с 14:00') returning id"))
                            .toInt();
    QVERIFY(programme > 0 && kind > 0 && formula > 0);
    int accountant = 0;
    const QString password = QStringLiteral("accountant-%1").arg(person);
    {
        const TestDatabase::SystemScope system;
        accountant = TestUsers::create(QStringLiteral("Бухгалтерова Нина Петровна"), password).getId();
    }
    QVERIFY(TestDatabase::runAsOwner(
        QStringLiteral("update permissions set rd = true, wr = true where usr = %1").arg(accountant)));
    logIn(password);
    const int since = firstValue(QStringLiteral("select coalesce(max(id), 0) from audit"));

    const QVariantMap ids{{QStringLiteral(":rate"), rate}, {QStringLiteral(":programme"), programme},
                          {QStringLiteral(":payType"), kind}, {QStringLiteral(":formula"), formula},
                          {QStringLiteral(":stay"), stay}};
    for (const QString &change : changes) {
        QVariantMap binds;
        for (auto id = ids.cbegin(); id != ids.cend(); ++id) {
            if (change.contains(id.key()))
                binds.insert(id.key(), id.value());
        }
        QVERIFY2(run(change, binds).isActive(), qPrintable(change));
    }
    QSqlQuery entries = run(QStringLiteral("select wher, what, who from audit where id > :since order by id"),
                            {{QStringLiteral(":since"), since}});
    QStringList found;
    while (entries.next()) {
        const QString what = entries.value(1).toString();
        found << entries.value(0).toString();
        // The re-pricing tells its stays in one entry of its own.
        if (found.last() == QLatin1String("accommodation"))
            QVERIFY2(what.startsWith(QStringLiteral("Пересчитаны суммы проживаний (расчётная формула ")), qPrintable(what));
        else
            QVERIFY2(what.startsWith(QStringLiteral("Изменено: (")) && what.contains(QLatin1String(") -> (")),
                     qPrintable(what));
        QCOMPARE(entries.value(2).toInt(), accountant);
    }
    QCOMPARE(found, locations);
}

// An entry a client writes never stands under the server's locations: those of
// its journal of every table, its logins' and the clean-up's. The window over
// one table keeps journalling under the table's name.
void TestAuditTriggers::clientEntriesCannotPassForTheServers()
{
    int keeper = 0;
    {
        const TestDatabase::SystemScope system;
        keeper = TestUsers::create(QStringLiteral("Хранителева Ольга"), QStringLiteral("keeper-pass")).getId();
    }
    QVERIFY(TestDatabase::runAsOwner(
        QStringLiteral("update permissions set rd = true, wr = true where usr = %1").arg(keeper)));
    logIn(QStringLiteral("keeper-pass"));

    QSqlQuery places(TestDatabase::ownerConnection());
    QVERIFY(places.exec(QStringLiteral(
        "select distinct coalesce(substring(pg_get_triggerdef(t.oid) from 'audit_row_change\\(''(.*)''\\)$'),"
        " t.tgrelid::regclass::text) from pg_trigger t where t.tgfoid = 'audit_row_change'::regproc"
        " union select unnest(array['login', 'audit'])")));
    QStringList locations;
    while (places.next())
        locations << places.value(0).toString();
    QVERIFY(locations.contains(QStringLiteral("rates (сервер)")) && locations.contains(QStringLiteral("payments"))
            && locations.contains(QStringLiteral("users")));
    for (const QString &location : qAsConst(locations)) {
        QSqlQuery imitation(SQLDriver::getDB());
        imitation.prepare(QStringLiteral("insert into audit (wher, what) values (:wher, 'Изменено: (1,x) -> (1,y)')"));
        imitation.bindValue(QStringLiteral(":wher"), location);
        QVERIFY2(!imitation.exec(), qPrintable(location));
        QVERIFY2(imitation.lastError().databaseText().contains(QStringLiteral("пишет только сервер")),
                 qPrintable(imitation.lastError().databaseText()));
    }
    QVERIFY(run(QStringLiteral("insert into audit (wher, what) values ('rates', 'Изменено: (1,x) -> (1,y)')"))
                .isActive());
}

void TestAuditTriggers::repricingIsJournalledOnce_data()
{
    QTest::addColumn<bool>("byFormula");
    QTest::addColumn<int>("summAfter"); // of each of the two nights-long stays

    QTest::newRow("a rate's cost") << false << 8000;            // four days at 2000
    QTest::newRow("a formula's checkout hour") << true << 5000; // leaving at noon past a 10:00 checkout: a fifth day
}

// A change of a rate's cost or a formula's period re-prices its stays in the
// same statement: one entry tells the rate or formula, how many stays it went
// over and changed, and their total before and after; the stays whose sum alone
// changed get no entry of their own. The re-pricing asked for afterwards finds
// nothing to do; sent again under its key, it re-prices nothing and journals nothing.
void TestAuditTriggers::repricingIsJournalledOnce()
{
    QFETCH(bool, byFormula);
    QFETCH(int, summAfter);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const int formula = TestDatabase::value(QStringLiteral("insert into checkout_formulas (name) values (:name)"
                                                           " returning id"),
                                            {{QStringLiteral(":name"), QStringLiteral("Формула: ") + tag}})
                            .toInt();
    QVERIFY(formula > 0);
    QVERIFY(TestDatabase::run(QStringLiteral("insert into checkout_formulas_periods (formula, start, \"end\", type)"
                                             " values (:id, '12:00', '12:00', 'checkout')"),
                              {{QStringLiteral(":id"), formula}})
                .isActive());
    const int ownRate = TestDatabase::value(QStringLiteral("insert into rates values(DEFAULT, 'Стандарт', :name, 1000,"
                                                           " 100, null, null, 1, true, null, null, null, :formula)"
                                                           " returning id"),
                                            {{QStringLiteral(":name"), QStringLiteral("Тариф: ") + tag},
                                             {QStringLiteral(":formula"), formula}})
                            .toInt();
    QVERIFY(ownRate > 0);
    QVERIFY(TestDatabase::offerEveryRate());
    int accountant = 0;
    const QString password = QStringLiteral("repricer-%1").arg(ownRate);
    {
        const TestDatabase::SystemScope system;
        accountant = TestUsers::create(QStringLiteral("Тарифова Ирина ") + tag, password).getId();
    }
    QVERIFY(TestDatabase::runAsOwner(
        QStringLiteral("update permissions set rd = true, wr = true where usr = %1").arg(accountant)));
    logIn(password);
    const int person = addPerson(QStringLiteral("Пересчётов"), QStringLiteral("Олег"), QString());
    const QList<int> stays{addStay(person, ownRate), addStay(person, ownRate),
                           // begins and ends at once: nothing to charge at any cost
                           addStay(person, ownRate, QDateTime(QDate(2024, 3, 1), QTime(14, 0)))};
    QVERIFY(!stays.contains(0));
    QCOMPARE(TestDatabase::value(QStringLiteral("select string_agg(summ::text, ',' order by id) from accommodation"
                                                " where rate = :rate"),
                                 {{QStringLiteral(":rate"), ownRate}})
                 .toString(),
             QStringLiteral("4000.00,4000.00,0.00"));

    const QVariantMap onRate{{QStringLiteral(":rate"), ownRate}, {QStringLiteral(":formula"), formula}};
    const int since = firstValue(QStringLiteral("select coalesce(max(id), 0) from audit"));
    QVERIFY(run(byFormula ? QStringLiteral("update checkout_formulas_periods set start = '10:00', \"end\" = '10:00'"
                                           " where formula = :formula")
                          : QStringLiteral("update rates set cost = 2000 where id = :rate"),
                onRate)
                .isActive());

    QSqlQuery entries = run(QStringLiteral("select wher, what, who from audit where id > :since order by id"),
                            {{QStringLiteral(":since"), since}});
    // The change's own entry, then the re-pricing's.
    QVERIFY(entries.next());
    QCOMPARE(entries.value(0).toString(),
             byFormula ? QStringLiteral("checkout_formulas_periods") : QStringLiteral("rates (сервер)"));
    QVERIFY(entries.next());
    QCOMPARE(entries.value(0).toString(), QStringLiteral("accommodation"));
    const QString subject = byFormula ? QStringLiteral("расчётная формула %1 «Формула: %2»").arg(formula).arg(tag)
                                      : QStringLiteral("тариф %1 «Тариф: %2»").arg(ownRate).arg(tag);
    QCOMPARE(entries.value(1).toString(),
             QStringLiteral("Пересчитаны суммы проживаний (%1): проживаний 3, изменено 2; сумма до 8000.00, после %2.00")
                 .arg(subject)
                 .arg(2 * summAfter));
    QCOMPARE(entries.value(2).toInt(), accountant);
    QVERIFY2(!entries.next(), qPrintable(entries.value(0).toString() + QLatin1Char(' ') + entries.value(1).toString()));
    QCOMPARE(TestDatabase::value(QStringLiteral("select string_agg(summ::text, ',' order by id) from accommodation"
                                                " where rate = :rate"),
                                 {{QStringLiteral(":rate"), ownRate}})
                 .toString(),
             QStringLiteral("%1.00,%1.00,0.00").arg(summAfter));

    // Asked for now, the re-pricing finds every sum as the rate gives it.
    const QString reprice = byFormula ? QStringLiteral("select reprice_formula_stays(:key, :formula)")
                                      : QStringLiteral("select reprice_rate_stays(:key, :rate)");
    QVariantMap binds = onRate;
    binds.insert(QStringLiteral(":key"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    QCOMPARE(firstValue(reprice, binds), 0);

    // Sums the owner wrote otherwise (as a loading script may) it brings back, once under its key.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("update accommodation set summ = 1 where rate = %1").arg(ownRate)));
    binds.insert(QStringLiteral(":key"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    QCOMPARE(firstValue(reprice, binds), 3);
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("update accommodation set summ = 1 where rate = %1").arg(ownRate)));
    const int repeatedSince = firstValue(QStringLiteral("select coalesce(max(id), 0) from audit"));
    QCOMPARE(firstValue(reprice, binds), 0);
    QCOMPARE(firstValue(QStringLiteral("select count(*) from audit where id > :since and wher = 'accommodation'"),
                        {{QStringLiteral(":since"), repeatedSince}}),
             0);
    QCOMPARE(TestDatabase::value(QStringLiteral("select string_agg(summ::text, ',' order by id) from accommodation"
                                                " where rate = :rate"),
                                 {{QStringLiteral(":rate"), ownRate}})
                 .toString(),
             QStringLiteral("1.00,1.00,1.00"));
    QVERIFY(TestDatabase::runAsOwner(
        QStringLiteral("update accommodation set summ = calc_accommodation_summ(accommodation.*) where rate = %1")
            .arg(ownRate)));
    logIn(cashierPassword);
}

// A person whose surname is far longer than any entry: every change the server
// journals with that name in it is stored, its entry within the limit, the
// name cut with a mark, and the person's id where the export looks for it.
void TestAuditTriggers::longValuesAreCutInTheServersEntries_data()
{
    QTest::addColumn<QString>("change"); // empty: the person's own addition
    QTest::addColumn<QString>("location");

    QTest::newRow("the person added") << QString() << "ph_person";
    QTest::newRow("the person changed") << "update ph_person set name = 'Иван' where id = :person" << "ph_person";
    QTest::newRow("a stay added") << "stay" << "accommodation";
    // Money changes through the server's actions, as the program makes them.
    QTest::newRow("a stay changed") << "select stay_edit(gen_random_uuid(), a.id, null, a.room, a.dat_in,"
                                       " a.dat_out + interval '1 day', a.rate) from accommodation a where a.id = :stay"
                                    << "accommodation";
    QTest::newRow("a payment added") << "payment" << "payments";
    QTest::newRow("a payment changed") << "select payment_edit(gen_random_uuid(), p.id, null, p.whom, 10, p.pay_date,"
                                          " p.pay_type, p.payer) from payments p where p.id = :payment"
                                       << "payments";
    QTest::newRow("a stay removed") << "select stay_delete(gen_random_uuid(), :stay)" << "accommodation";
}

void TestAuditTriggers::longValuesAreCutInTheServersEntries()
{
    QFETCH(QString, change);
    QFETCH(QString, location);
    // Far past the surname's bound, as a row stored before the bound could be:
    // the owner lifts the bound in the suite's database.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("alter table ph_person drop constraint if exists ph_person_surname_bound")));
    const QString surname = QString(30000, QChar(0x0414)); // Д
    const int person = addPerson(surname, QStringLiteral("Пётр"), QStringLiteral("Ильич"));
    QVERIFY(person > 0);
    int stay = 0;
    int payment = 0;
    if (change.contains(QLatin1String(":stay")) || change == QLatin1String("stay")) {
        stay = addStay(person);
        QVERIFY(stay > 0);
    }
    if (change.contains(QLatin1String(":payment")) || change == QLatin1String("payment")) {
        payment = addPayment(person);
        QVERIFY(payment > 0);
    }
    if (change.contains(QLatin1Char(':'))) {
        QVariantMap binds{{QStringLiteral(":person"), person}};
        if (stay > 0)
            binds.insert(QStringLiteral(":stay"), stay);
        if (payment > 0)
            binds.insert(QStringLiteral(":payment"), payment);
        QSqlQuery changed = run(change, binds);
        QVERIFY2(changed.isActive(), qPrintable(changed.lastError().text()));
        QCOMPARE(changed.numRowsAffected(), 1);
    }
    QSqlQuery entry = run(QStringLiteral("select what from audit where wher = :location order by id desc limit 1"),
                          {{QStringLiteral(":location"), location}});
    QVERIFY(entry.next());
    const QString what = entry.value(0).toString();
    QVERIFY2(what.size() <= 20000, qPrintable(QString::number(what.size())));
    QVERIFY2(what.contains(QStringLiteral("… [сокращено, было 300")), qPrintable(what.right(300)));
    const QString own = location == QLatin1String("ph_person") ? QStringLiteral("(%1,").arg(person)
                                                                : QStringLiteral(",%1(ДДДД").arg(person);
    QVERIFY2(what.contains(own), qPrintable(what.left(300)));
}

// What a client makes the server keep, by kind, is bounded per user and day:
// the entries it writes itself (by number and by length) and the forecast
// rate's changes, which any logged-in user may make. The day's count stands
// just below the bound: one more row passes, the next is refused with a
// sentence, its transaction undone, and the refusal is journalled once on the
// server's own, however often it is tried. Another user still writes, and so
// does the refused user what the bound does not count; a change that changes
// nothing is not counted.
void TestAuditTriggers::clientRowsAreBoundedPerUser_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("entries");        // counted today already
    QTest::addColumn<qint64>("characters");
    QTest::addColumn<QString>("write");      // one row more: :value tells them apart
    QTest::addColumn<QString>("refusal");    // empty: never refused
    QTest::addColumn<QString>("journalled"); // how the refusal begins in the journal

    const QString entry = QStringLiteral("insert into audit (wher, what) values ('Проживание', :value)");
    const QString rate = QStringLiteral("update rate_filter_value set value = :value");
    const QString entries = QStringLiteral("один пользователь записывает в журнал не больше 20000 записей общей"
                                           " длиной до 20000000 знаков");
    QTest::newRow("client entries by number") << "entries" << 19999 << qint64(0) << entry << entries
                                              << "Записи журнала отклоняются";
    QTest::newRow("client entries by size") << "entries" << 0 << qint64(20000000 - 10) << entry << entries
                                            << "Записи журнала отклоняются";
    QTest::newRow("forecast-rate changes") << "forecast rate" << 499 << qint64(0) << rate
                                           << "один пользователь меняет его не больше 500 раз за сутки"
                                           << "Изменения прогнозного тарифа отклоняются";
    QTest::newRow("an unchanged forecast rate") << "forecast rate" << 500 << qint64(0)
                                                << "update rate_filter_value set value = value + 0 * :value"
                                                << QString() << QString();
}

void TestAuditTriggers::clientRowsAreBoundedPerUser()
{
    QFETCH(QString, kind);
    QFETCH(int, entries);
    QFETCH(qint64, characters);
    QFETCH(QString, write);
    QFETCH(QString, refusal);
    QFETCH(QString, journalled);

    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const QString password = QStringLiteral("bounded ") + tag;
    int writer = 0;
    {
        const TestDatabase::SystemScope system;
        writer = TestUsers::create(QStringLiteral("Ограниченный: ") + tag, password).getId();
    }
    QVERIFY(TestUsers::grant(writer, QStringLiteral("ph_person"), true, true));
    logIn(password);
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("insert into journal_counts (user_id, kind, day, entries, characters)"
                                                    " values (:user, :kind, journal_moment()::date, :entries, :characters)"),
                                     {{QStringLiteral(":user"), writer}, {QStringLiteral(":kind"), kind},
                                      {QStringLiteral(":entries"), entries}, {QStringLiteral(":characters"), characters}}));
    const bool isEntry = kind == QLatin1String("entries");
    // Ten characters an entry, a new rate each time.
    const auto value = [isEntry](int n) {
        return isEntry ? QVariant(QString::number(n).rightJustified(10, QLatin1Char('0'))) : QVariant(100.0 + n);
    };
    const auto sent = [&](int n) { return TestDatabase::runAsLoggedUser(write, {{QStringLiteral(":value"), value(n)}}); };
    const QString rowsOfWriter = QStringLiteral("select count(*) from audit where id > :since and who = :writer"
                                                " and wher = :location");
    const auto count = [&](int since, const QString &location) {
        return firstValue(rowsOfWriter, {{QStringLiteral(":since"), since}, {QStringLiteral(":writer"), writer},
                                         {QStringLiteral(":location"), location}});
    };
    const QString location = isEntry ? QStringLiteral("Проживание") : QStringLiteral("rate_filter_value");
    const int since = firstValue(QStringLiteral("select coalesce(max(id), 0) from audit"));

    QVERIFY(sent(1).isActive());
    QCOMPARE(count(since, location), refusal.isEmpty() ? 0 : 1);
    const int counted = TestDatabase::ownerValue(QStringLiteral("select entries from journal_counts where user_id = :user"
                                                                " and kind = :kind"),
                                                 {{QStringLiteral(":user"), writer}, {QStringLiteral(":kind"), kind}})
                            .toInt();
    QCOMPARE(counted, refusal.isEmpty() ? entries : entries + 1);
    if (refusal.isEmpty()) {
        QCOMPARE(count(since, QStringLiteral("audit")), 0);
        logIn(cashierPassword);
        return;
    }

    // Refused, the transaction undone: the refusal's record stands all the same, once.
    QSqlDatabase program = SQLDriver::getDB();
    QVERIFY(program.transaction());
    QSqlQuery refused = sent(2);
    QVERIFY(!refused.isActive());
    QVERIFY2(refused.lastError().databaseText().contains(refusal), qPrintable(refused.lastError().databaseText()));
    QVERIFY(program.rollback());
    for (int n = 3; n < 6; ++n) {
        QSqlQuery again = sent(n);
        QVERIFY(!again.isActive());
        QVERIFY(again.lastError().databaseText().contains(refusal));
    }
    QCOMPARE(count(since, location), 1);
    QCOMPARE(count(since, QStringLiteral("audit")), 1);
    QVERIFY(firstValue(QStringLiteral("select count(*) from audit where id > :since and who = :writer"
                                      " and wher = 'audit' and what like :text"),
                       {{QStringLiteral(":since"), since}, {QStringLiteral(":writer"), writer},
                        {QStringLiteral(":text"), journalled + QLatin1Char('%')}})
            == 1);
    if (!isEntry)
        QCOMPARE(TestDatabase::value(QStringLiteral("select value from rate_filter_value")).toDouble(), 101.0);

    // The server still journals the refused user's own changes; for the rate,
    // the user's entries still stand.
    const int person = addPerson(QStringLiteral("Ограничен"), tag, QString());
    QVERIFY(person > 0);
    QCOMPARE(count(since, QStringLiteral("ph_person")), 1);
    if (!isEntry)
        QVERIFY(Audit::instance()->writeEntry(QStringLiteral("Проживание"), QStringLiteral("после отказа")));

    // Another user writes as before.
    logIn(cashierPassword);
    QVERIFY(sent(7).isActive());
    QCOMPARE(firstValue(QStringLiteral("select count(*) from audit where id > :since and who = :cashier"
                                       " and wher = :location"),
                        {{QStringLiteral(":since"), since}, {QStringLiteral(":cashier"), cashier},
                         {QStringLiteral(":location"), location}}),
             1);
}

QTEST_MAIN(TestAuditTriggers)
#include "tst_audittriggers.moc"
