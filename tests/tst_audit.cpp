/*
 * Checks the audit journal against a real server: what an entry shows, what the writers put in it,
 * how it is read back with or without its user, and who may remove entries. One author is created
 * and logged in at the start; a test that logs another user in brings the author back before it
 * ends. Entries are written through Audit as the logged user, or planted by the database owner
 * where a test needs moments of its own choosing. The tests share one journal table, so those that
 * expect its exact contents empty it first.
 */
#include "data/audit.h"
#include "platform/clock.h"
#include "data/users.h"
#include "messagerecorder.h"
#include "login/loginstatemanager.h"
#include "testdatabase.h"
#include "testusers.h"

#include <QSqlError>
#include <QtTest>

#include <algorithm>

#include <stdexcept>

using TestDatabase::value;

namespace {

// A journal entry as the server stamped it: its moment, author (a null for none), location and text.
using PlantedEntry = std::tuple<QString, QVariant, QString, QString>;

// The journal made anew of the entries, by the owner.
bool plantJournal(const QList<PlantedEntry> &entries)
{
    // Without this the first texts read back would be those of earlier tests. The rows then go in
    // one by one, so the order of the list becomes the order of the ids, by which journalTexts
    // sorts.
    if (!TestDatabase::runAsOwner(QStringLiteral("delete from audit")))
        return false;
    for (const auto &[date, who, location, what] : entries) {
        // The moment travels as ISO text, hence the cast, and an invalid QVariant as the author is
        // stored as NULL. The first failed insert ends the planting with false, leaving the rows
        // before it in place.
        if (!TestDatabase::runAsOwner(QStringLiteral("insert into audit (date, who, wher, what) values"
                                                     " (cast(:date as timestamp), :who, :wher, :what)"),
                                      {{":date", date}, {":who", who}, {":wher", location}, {":what", what}}))
            return false;
    }
    return true;
}

// The journal's texts, oldest first, as the logged user reads them.
QStringList journalTexts()
{
    // Both callers have granted the author a right on "audit" by then.
    QSqlQuery left = TestDatabase::runAsLoggedUser(QStringLiteral("select what from audit order by id"));
    QStringList texts;
    // A query that failed has no rows to step to, so it gives an empty list and the comparison in
    // the test fails.
    while (left.next())
        texts << left.value(0).toString();
    return texts;
}

} // namespace

// The audit journal on the real server: server stamps, the logged user, masked passwords.
class TestAudit : public QObject
{
    Q_OBJECT

private slots:
    // The tests run in the order of declaration, and rights granted to the author in one are still
    // there in the next.
    void initTestCase();
    void cleanup();
    void entryFieldProtocol_data();
    void entryFieldProtocol();
    void writeEntryCarriesServerTimeAndUser();
    void writers_data();
    void writers();
    void userTextsHidePassword();
    void readsKeepDeletedUsers();
    void forUser();
    void rotateKeepsTheMoment();
    void authorsEntriesOfAPeriodAreRemoved();
    void failedChecksOfNobodyAreRemoved();
    void neverEdited();

private:
    // The user whose id the tests expect on entries written under the shared login.
    User author;
};

void TestAudit::initTestCase()
{
    QVERIFY(TestDatabase::open());
    // The second text is the password. Logging in takes nothing else, so each user a test creates
    // and logs in needs a password different from the others.
    author = TestUsers::create(QStringLiteral("Автор"), QStringLiteral("author-pass"));
    QVERIFY(author.getId() > 0);
    // An entry stands under a location of the program's, by a user with the right it names.
    for (const char *node : {"ph_person", "org_info"})
        QVERIFY(TestUsers::grant(author.getId(), QLatin1String(node), true, true));
    QVERIFY(LoginStateManager::instance()->login(QStringLiteral("author-pass")));
}

void TestAudit::cleanup()
{
    // Qt Test calls this after each test and each data row, a failed one too. The moment pinned in
    // writeEntryCarriesServerTimeAndUser is thereby replaced and does not reach the next test.
    Clock::set(QDateTime());
}

void TestAudit::entryFieldProtocol_data()
{
    // "display" is the text or value for the eye, "value" the one behind it under role 256. Only
    // the user field has the latter: it shows the name and gives the id, 3.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QVariant>("display");
    QTest::addColumn<QVariant>("value");

    const QDateTime moment(QDate(2026, 2, 3), QTime(10, 15));
    QTest::newRow("id") << 0 << "ID" << QVariant(8) << QVariant();
    QTest::newRow("date") << 1 << "Дата" << QVariant(moment) << QVariant();
    QTest::newRow("user") << 2 << "Пользователь" << QVariant(QStringLiteral("Автор")) << QVariant(3);
    QTest::newRow("location") << 3 << "Таблица" << QVariant(QStringLiteral("Пользователи")) << QVariant();
    QTest::newRow("description") << 4 << "Действие" << QVariant(QStringLiteral("Удалено: x")) << QVariant();
    // Fields are numbered 0 to 4, so 5 is the first index past the end: an empty header and
    // invalid values are expected.
    QTest::newRow("beyond") << 5 << "" << QVariant() << QVariant();
}

void TestAudit::entryFieldProtocol()
{
    QFETCH(int, index);
    QFETCH(QVariant, display);
    User user(3);
    user.setFio(QStringLiteral("Автор"));
    // Built by hand and not stored, so neither the user 3 nor the entry 8 has to exist in the
    // database.
    const AuditEntry entry(QDateTime(QDate(2026, 2, 3), QTime(10, 15)), user, QStringLiteral("Пользователи"),
                           QStringLiteral("Удалено: x"), 8);
    QCOMPARE(entry.getFieldCount(), 5);
    // QTEST compares with the named column of the current row itself, so "header" and "value" are
    // not fetched above.
    QTEST(entry.getFieldName(index), "header");
    QCOMPARE(entry.getField(index, Qt::DisplayRole), display);
    QTEST(entry.getField(index, 256), "value");
    // A role that is neither of the two gives an invalid value, even for an index that has a
    // field.
    QVERIFY(!entry.getField(index, 10).isValid());
}

void TestAudit::writeEntryCarriesServerTimeAndUser()
{
    const QDateTime pinned(QDate(2001, 1, 1), QTime(9, 0));
    // A moment far in the past separates the two clocks: the program's says 2001, the server's
    // goes on with the real time.
    Clock::set(pinned);
    MessageRecorder boxes;
    const std::optional<AuditEntry> written = Audit::instance()->writeEntry(QStringLiteral("Проживание"),
                                                                            QStringLiteral("текст"));
    QVERIFY(written);
    QCOMPARE(boxes.count(), 0);
    QVERIFY(written->getId() > 0);
    // The entry handed back carries the program's clock, not the stamp the server put in the row.
    QCOMPARE(written->getDateTime(), pinned);
    QCOMPARE(written->getUser().getId(), author.getId());

    const std::optional<AuditEntry> stored = Audit::instance()->byId(written->getId(), true);
    QVERIFY(stored);
    // The stored row has the server's stamp: had the program sent its own, it would be years away.
    // The two minutes leave room for the run itself and for clocks that differ a little.
    QVERIFY(qAbs(stored->getDateTime().secsTo(QDateTime::currentDateTime())) < 120);
    QCOMPARE(stored->getUser().getFio(), QStringLiteral("Автор"));
    QCOMPARE(stored->getField(2, 256).toInt(), author.getId());
    QCOMPARE(stored->getLocation(), QStringLiteral("Проживание"));
    QCOMPARE(stored->getDescription(), QStringLiteral("текст"));

    // Without relations the user is a stub carrying its id only.
    const std::optional<AuditEntry> plain = Audit::instance()->byId(written->getId(), false);
    QVERIFY(plain);
    QCOMPARE(plain->getField(2, Qt::DisplayRole).toString(), QString());
    QCOMPARE(plain->getField(2, 256).toInt(), author.getId());
    // An id without a row gives an empty result, not an entry with blank fields.
    QVERIFY(!Audit::instance()->byId(-1, true));
}

void TestAudit::writers_data()
{
    // The number picks the call in writers: 0 is logCreate, 1 logEdit, and anything else, here 2,
    // logDelete.
    QTest::addColumn<int>("writer");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("create") << 0 << "Добавлено: ";
    QTest::newRow("edit") << 1 << "Отредактировано: ";
    QTest::newRow("delete") << 2 << "Удалено: ";
}

void TestAudit::writers()
{
    QFETCH(int, writer);
    QFETCH(QString, prefix);
    // The name carries both kinds of quote, a percent sign, a backslash and a line break, which
    // would spoil a statement or a pattern put together by pasting text. The unit itself is not
    // saved; the journal needs only its description.
    OrganizationInfo unit(QStringLiteral("Кавычки ' \" 100% \\ \n вторая строка"), {}, {}, {}, {}, {}, {}, {}, {},
                          12);
    const Audit *audit = Audit::instance();
    const QString location = QStringLiteral("OrganizationInfo");
    MessageRecorder boxes;
    const std::optional<AuditEntry> written = writer == 0 ? audit->logCreate(location, unit)
                                              : writer == 1 ? audit->logEdit(location, unit)
                                                            : audit->logDelete(location, unit);
    QVERIFY(written);
    QCOMPARE(boxes.count(), 0);
    // Checked on the returned entry and again on the stored row, since the text could be altered
    // on its way into the table or out of it.
    QCOMPARE(written->getDescription(), prefix + unit.toString());
    QCOMPARE(audit->byId(written->getId(), false)->getDescription(), prefix + unit.toString());
}

void TestAudit::userTextsHidePassword()
{
    // The id is -1 until the user is created. The lookup below relies on create having put the new
    // id into this object.
    User user(QStringLiteral("Новый"), QStringLiteral("typed-secret"), QStringLiteral("Кассир"), std::nullopt,
              std::nullopt, std::nullopt, -1);
    QVERIFY(TestUsers::grant(author.getId(), QStringLiteral("users"), true, true)); // as the users window's user
    QVERIFY(Users::instance()->create(user));
    // The first text is made from the object that still holds the password as typed, the second
    // from the user as read back from the table. The mask has to cover both.
    const std::optional<AuditEntry> created = Audit::instance()->logCreate(Users::instance()->getName(), user);
    QVERIFY(created);
    const std::optional<User> stored = Users::instance()->byId(user.getId(), false);
    const std::optional<AuditEntry> edited = Audit::instance()->logEdit(Users::instance()->getName(), *stored);
    QVERIFY(edited);

    for (const int id : {created->getId(), edited->getId()}) {
        const QString text = Audit::instance()->byId(id, false)->getDescription();
        // The comma belongs to the check: it shows that the value ends right after the asterisks.
        QVERIFY(text.contains(QStringLiteral("Пароль = ***,")));
        QVERIFY(!text.contains(QLatin1String("typed-secret")));
    }
    QCOMPARE(Audit::instance()->byId(created->getId(), false)->getLocation(), QStringLiteral("Пользователи"));
    // Searches the whole journal, not just the two entries above, so an entry the server adds by
    // itself would be found too.
    QCOMPARE(value(QStringLiteral("select count(*) from audit where what like '%typed-secret%'")).toInt(), 0);
}

void TestAudit::readsKeepDeletedUsers()
{
    User leaving = TestUsers::create(QStringLiteral("Уходящий"), QStringLiteral("leaving-pass"));
    QVERIFY(TestUsers::grant(leaving.getId(), QStringLiteral("ph_person"), true, true));
    QVERIFY(LoginStateManager::instance()->login(QStringLiteral("leaving-pass")));
    const std::optional<AuditEntry> written = Audit::instance()->writeEntry(QStringLiteral("Проживание"),
                                                                            QStringLiteral("y"));
    // The author is logged in again before the result is checked. A failing QVERIFY leaves the
    // function, and the next tests would then run as the wrong user.
    QVERIFY(LoginStateManager::instance()->login(QStringLiteral("author-pass")));
    QVERIFY(written);
    // An entry whose user is gone, as a database from before the journal kept its authors holds one.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("update audit set who = null where id = %1").arg(written->getId())));

    // With the users joined, a join that insists on a match would drop this entry. Both ways must
    // keep it, with an empty name and the id -1.
    for (const bool joined : {true, false}) {
        const std::optional<AuditEntry> kept = Audit::instance()->byId(written->getId(), joined);
        QVERIFY(kept);
        QCOMPARE(kept->getField(2, Qt::DisplayRole).toString(), QString());
        QCOMPARE(kept->getUser().getId(), -1);
        // The list is checked as well as the single read, for an entry could be missing from one
        // and not from the other.
        const QList<AuditEntry> all = Audit::instance()->all(joined);
        QVERIFY(std::any_of(all.cbegin(), all.cend(),
                            [&written](const AuditEntry &entry) { return entry.getId() == written->getId(); }));
    }
}

void TestAudit::forUser()
{
    User other = TestUsers::create(QStringLiteral("Другой"), QStringLiteral("other-pass"));
    QVERIFY(TestUsers::grant(other.getId(), QStringLiteral("ph_person"), true, true));
    QVERIFY(LoginStateManager::instance()->login(QStringLiteral("other-pass")));
    // Two different locations, so that the entries are gathered by user and not by where they were
    // made.
    QVERIFY(Audit::instance()->writeEntry(QStringLiteral("Проживание"), QStringLiteral("1")));
    QVERIFY(Audit::instance()->writeEntry(QStringLiteral("Транспортные услуги"), QStringLiteral("2")));
    QVERIFY(LoginStateManager::instance()->login(QStringLiteral("author-pass")));

    for (const bool joined : {true, false}) {
        const QList<AuditEntry> entries = Audit::instance()->forUser(other, joined);
        // The user is new, so these two are all there can be.
        QCOMPARE(entries.size(), 2);
        for (const AuditEntry &entry : entries) {
            QCOMPARE(entry.getUser().getId(), other.getId());
            // The id is there either way; the name is filled in only when the users are joined.
            QCOMPARE(entry.getUser().getFio(), joined ? QStringLiteral("Другой") : QString());
        }
    }
    // An id that belongs to nobody gives an empty list.
    QVERIFY(Audit::instance()->forUser(-7, true).isEmpty());
}

void TestAudit::rotateKeepsTheMoment()
{
    // The right first: the server journals its change.
    QVERIFY(TestUsers::grant(author.getId(), QStringLiteral("audit"), true, true));
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("delete from audit")));
    // The last second of the year, midnight itself and one second later. Rotating at midnight
    // shows on which side the moment itself falls.
    const QList<QDateTime> stamps{QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)),
                                  QDateTime(QDate(2026, 1, 1), QTime(0, 0)),
                                  QDateTime(QDate(2026, 1, 1), QTime(0, 0, 1))};
    for (const QDateTime &stamp : stamps) {
        const std::optional<AuditEntry> entry = Audit::instance()->writeEntry(QStringLiteral("Проживание"), QString());
        QVERIFY(entry);
        // Only the owner may move an entry in time.
        QVERIFY(TestDatabase::runAsOwner(QStringLiteral("update audit set date = '%1' where id = %2")
                                             .arg(stamp.toString(Qt::ISODate))
                                             .arg(entry->getId())));
    }
    // Removes what is older than the moment: 23:59:59 goes, while 00:00:00 and 00:00:01 stay.
    QVERIFY(Audit::instance()->rotate(stamps.at(1)));
    // The two entries from the moment on, and the clean-up's own.
    const QList<AuditEntry> left = Audit::instance()->all(false);
    QCOMPARE(left.size(), 3);
    for (const AuditEntry &entry : left)
        QVERIFY(entry.getDateTime() >= stamps.at(1));
    // The clean-up's entry is the newest; the list comes in no order of its own.
    const auto newest = std::max_element(left.cbegin(), left.cend(), [](const AuditEntry &a, const AuditEntry &b) {
        return a.getId() < b.getId();
    });
    QCOMPARE(newest->getLocation(), QStringLiteral("audit"));
    // The clean-up is signed by the logged user who asked for it.
    QCOMPARE(newest->getUser().getId(), author.getId());
}

// The office removes one user's entries of a period (a flood's) with write on
// "audit": the author's other entries, everyone else's and the journal's own
// stay, and the removal journals itself.
void TestAudit::authorsEntriesOfAPeriodAreRemoved()
{
    User flooder = TestUsers::create(QStringLiteral("Флудов"), QStringLiteral("flooder-pass"));
    QVERIFY(flooder.getId() > 0);
    // Each entry stands for one rule: before the period, at its very start, inside it, inside but
    // under "audit", inside but by someone else, and at its very end.
    QVERIFY(plantJournal({{"2026-03-01T09:00:00", flooder.getId(), "Проживание", "до периода"},
                          {"2026-03-01T09:30:00", flooder.getId(), "Проживание", "в начале периода"},
                          {"2026-03-01T10:00:00", flooder.getId(), "ph_person", "изменение в периоде"},
                          {"2026-03-01T10:10:00", flooder.getId(), "audit", "Записи журнала отклоняются"},
                          {"2026-03-01T10:00:00", author.getId(), "Проживание", "чужая в периоде"},
                          {"2026-03-01T10:30:00", flooder.getId(), "Проживание", "в конце периода"}}));
    const QString removal = QStringLiteral("select clean_audit_by_author(:who, cast(:since as timestamp),"
                                           " cast(:until as timestamp))");
    // The start belongs to the period and the end does not: the entry of 09:30 goes, the one of
    // 10:30 stays.
    const QVariantMap period{{":who", flooder.getId()}, {":since", "2026-03-01T09:30:00"},
                             {":until", "2026-03-01T10:30:00"}};

    // Without the right nothing goes.
    QVERIFY(TestUsers::grant(author.getId(), QStringLiteral("audit"), true, false));
    // The server raises an error, which leaves the query inactive; its text names the right that
    // is lacking.
    QSqlQuery refused = TestDatabase::runAsLoggedUser(removal, period);
    QVERIFY(!refused.isActive());
    QVERIFY(refused.lastError().databaseText().contains(QStringLiteral("Нет права на запись «Журнал аудита» (audit)")));
    // All five are still there: six were planted and one of them is the author's.
    QCOMPARE(value(QStringLiteral("select count(*) from audit where who = %1").arg(flooder.getId())).toInt(), 5);

    QVERIFY(TestUsers::grant(author.getId(), QStringLiteral("audit"), true, true));
    QSqlQuery removed = TestDatabase::runAsLoggedUser(removal, period);
    QVERIFY(removed.next());
    // The entries of 09:30 and of 10:00. The one of 10:10 falls within the period too but stays,
    // as it stands under "audit".
    QCOMPARE(removed.value(0).toInt(), 2);
    const QStringList texts = journalTexts();
    // The four that were kept have the lowest ids and so come first. The outer parentheses keep
    // the commas of the braced list from splitting the macro's arguments.
    QCOMPARE(texts.mid(0, 4), (QStringList{"до периода", "Записи журнала отклоняются", "чужая в периоде",
                                           "в конце периода"}));
    // The right's changes and the removal itself follow.
    QCOMPARE(texts.last(), QStringLiteral("Удалены записи пользователя %1 «Флудов» с 01.03.2026 09:30 до 01.03.2026 10:30,"
                                          " 2 шт.").arg(flooder.getId()));
    // The newest entry belongs to the user who ran the removal, not to the one whose entries went.
    QCOMPARE(value(QStringLiteral("select who from audit order by id desc limit 1")).toInt(), author.getId());

    // A period that ends before it begins removes nothing.
    QSqlQuery backwards = TestDatabase::runAsLoggedUser(
        removal, {{":who", flooder.getId()}, {":since", "2026-03-02T00:00:00"}, {":until", "2026-03-01T00:00:00"}});
    // A reversed period is refused with an error instead of being answered with a count of 0.
    QVERIFY(!backwards.isActive());
    QVERIFY(backwards.lastError().databaseText().contains(QStringLiteral("начало которого раньше конца")));
}

// The failed checks that named no user (a flood of guesses where nobody
// logged in) are removed with no author given: the period's under "login"
// only, every user's entries and the server's others of no user stay, and the
// removal journals itself.
void TestAudit::failedChecksOfNobodyAreRemoved()
{
    // Two entries at 10:00 differ from the removable one in a single point each: one has a user,
    // the other stands under "ph_person". They show that both conditions must hold.
    QVERIFY(plantJournal({{"2026-03-01T09:00:00", QVariant(), "login", "до периода"},
                          {"2026-03-01T09:30:00", QVariant(), "login", "в начале периода"},
                          {"2026-03-01T10:00:00", QVariant(), "login", "в периоде"},
                          {"2026-03-01T10:00:00", author.getId(), "login", "пользователя в периоде"},
                          {"2026-03-01T10:00:00", QVariant(), "ph_person", "загрузка в периоде"},
                          {"2026-03-01T10:30:00", QVariant(), "login", "в конце периода"}}));
    // Granted after the planting, which empties the journal: the entry about the right then gets a
    // higher id than the planted six and stays out of the first four texts.
    QVERIFY(TestUsers::grant(author.getId(), QStringLiteral("audit"), true, true));

    QSqlQuery removed = TestDatabase::runAsLoggedUser(
        QStringLiteral("select clean_audit_by_author(null, cast(:since as timestamp), cast(:until as timestamp))"),
        {{":since", "2026-03-01T09:30:00"}, {":until", "2026-03-01T10:30:00"}});
    QVERIFY(removed.next());
    // The entries of 09:30 and 10:00 that have no user and stand under "login"; the one at the
    // end, 10:30, is outside the period as before.
    QCOMPARE(removed.value(0).toInt(), 2);
    const QStringList texts = journalTexts();
    QCOMPARE(texts.mid(0, 4),
             (QStringList{"до периода", "пользователя в периоде", "загрузка в периоде", "в конце периода"}));
    // With no author given the entry is worded differently: it speaks of failed logins without a
    // user instead of naming one.
    QCOMPARE(texts.last(), QStringLiteral("Удалены записи о неудачных входах без пользователя"
                                          " с 01.03.2026 09:30 до 01.03.2026 10:30, 2 шт."));
    QCOMPARE(value(QStringLiteral("select who from audit order by id desc limit 1")).toInt(), author.getId());
}

void TestAudit::neverEdited()
{
    const std::optional<AuditEntry> written = Audit::instance()->writeEntry(QStringLiteral("Проживание"),
                                                                            QStringLiteral("до"));
    QVERIFY(written);
    // The copy keeps the id, so an update that did go through would change the stored row and be
    // noticed below.
    AuditEntry changed = *written;
    changed.setDescription(QStringLiteral("после"));
    try {
        // The refusal is an exception, not a false result. QFAIL is reached only if the call
        // returns normally, and it ends the test there.
        Audit::instance()->update(changed);
        QFAIL("editing was not refused");
    } catch (const std::logic_error &error) {
        QCOMPARE(QString::fromLatin1(error.what()), QStringLiteral("editing audit is not supported"));
    }
    // Read again from the table, since the exception alone does not prove that the row was left as
    // it was.
    QCOMPARE(Audit::instance()->byId(written->getId(), false)->getDescription(), QStringLiteral("до"));
    // Nor does the server let the program's login remove an entry.
    MessageRecorder boxes;
    // A refused removal differs from a refused edit: it returns false and shows one message box,
    // and the entry can still be read afterwards.
    QVERIFY(!Audit::instance()->remove(changed));
    QCOMPARE(boxes.count(), 1);
    QVERIFY(Audit::instance()->byId(written->getId(), false));
}

QTEST_MAIN(TestAudit)
#include "tst_audit.moc"
