#include "data/sqldriver.h"
#include "fakepgserver.h"
#include "login/loginstatemanager.h"
#include "messagerecorder.h"
#include "modalscript.h"
#include "networkaddress.h"
#include "platform/settings.h"
#include "records/persons.h"
#include "scramlogin.h"
#include "shell/mainwindow.h"
#include "shell/startup.h"
#include "tcpproxy.h"
#include "testauthority.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The server's refusal by its access rules, in the language it answers in.
bool rejectedByHba(const QString &error)
{
    return error.contains("pg_hba.conf rejects connection") || error.contains("pg_hba.conf отвергает подключение");
}

const QString connectionFailure = QStringLiteral("Не удалось подключиться к БД: ");
const QString notSent = QStringLiteral("пароль ему не отправлен");

// The tests' cluster runs on DIVIVORED_PGPORT and db/cluster's check on the port after it; the
// servers of this suite take the ports after that.
int portAfterTests(int offset)
{
    const int tests = qEnvironmentVariableIntValue("DIVIVORED_PGPORT");
    return (tests > 0 ? tests : 25433) + offset;
}

struct Run
{
    int code = -1;
    QString output;
};

Run runProgram(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Run run;
    if (process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit)
        run.code = process.exitCode();
    run.output = QString::fromUtf8(process.readAll());
    return run;
}

// A run ended from outside (its runner's timeout kills it) leaves its servers running on the suite's
// ports, which this run needs: those of earlier runs' folders on these ports are stopped first.
void stopServersOfEarlierRuns()
{
    const QDir temp = QDir::temp();
    for (const QString &run : temp.entryList({"tst_officeserver-*"}, QDir::Dirs)) {
        for (const char *data : {"/office/.cluster/data", "/existing/data"}) {
            const QString folder = temp.filePath(run + QLatin1String(data));
            QFile lockFile(folder + "/postmaster.pid");
            if (!lockFile.open(QIODevice::ReadOnly))
                continue;
            const int port = lockFile.readAll().split('\n').value(3).trimmed().toInt();
            if (port == portAfterTests(2) || port == portAfterTests(3))
                runProgram("runuser", {"-u", "postgres", "--", "/usr/lib/postgresql/15/bin/pg_ctl", "-D", folder, "-m",
                                       "immediate", "-w", "stop"},
                           QProcessEnvironment::systemEnvironment());
        }
    }
}

// What the process says, read until it says the text, ends, or a minute passes; whether it said it.
bool says(QProcess &process, QString &said, const QString &text)
{
    QDeadlineTimer deadline(60000);
    while (!said.contains(text) && process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        process.waitForReadyRead(100);
        said += QString::fromUtf8(process.readAll());
    }
    said += QString::fromUtf8(process.readAll());
    return said.contains(text);
}

// The lock a command of db/cluster or db/office holds while it sets the server up (exclusive), or while it
// reads what such a command writes (shared), held by the suite in its place.
class HeldLock
{
public:
    HeldLock(const QString &file, int mode)
        : descriptor(::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC))
    {
        held = descriptor >= 0 && ::flock(descriptor, mode) == 0;
    }
    ~HeldLock() { release(); }
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;

    bool isHeld() const { return held; }
    void release()
    {
        if (descriptor >= 0)
            ::close(descriptor);
        descriptor = -1;
    }

private:
    int descriptor;
    bool held = false;
};

void writeStore(Settings::Store store, const QMap<QString, QString> &values)
{
    const auto settings = Settings::open(store);
    settings->clear();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings->setValue(it.key(), it.value());
    settings->sync();
}

// A workstation: a config folder of its own with the Velm store's connection settings.
class Workstation
{
public:
    explicit Workstation(const QMap<QString, QString> &velm)
        : velm(velm)
    {
    }

    void use() const
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
        writeStore(Settings::Store::Velm, velm);
        writeStore(Settings::Store::DiviVored, {{QStringLiteral("updateUrl"), QString()}});
    }

    QMap<QString, QString> velm;

private:
    QTemporaryDir folder;
};

// A session of the program's login to the office's database, not opened yet: the server given as "host", "port"
// and the connection's "options".
QSqlDatabase loginSession(const QString &name, const QMap<QString, QString> &server, const QString &password)
{
    QSqlDatabase session = QSqlDatabase::addDatabase("QPSQL", name);
    session.setHostName(server["host"]);
    session.setPort(server["port"].toInt());
    session.setDatabaseName("divivored");
    session.setUserName("divivored_app");
    session.setPassword(password);
    session.setConnectOptions(server["options"]);
    return session;
}

// Until the count of a holder's holds is above 0, a minute at most: whether it came to hold.
bool cameToHold(const std::atomic<int> &holds)
{
    QDeadlineTimer deadline(60000);
    while (holds == 0 && !deadline.hasExpired())
        QThread::msleep(10);
    return holds > 0;
}

// A holder of the program login's password who makes it its own again and again, on sessions it opens
// again with the passwords it knows (its own last) after the first, until it is stopped.
class PasswordTaker
{
public:
    PasswordTaker(const QMap<QString, QString> &server, const QString &first, const QStringList &known)
        : thread([this, server, first, known] { take(server, first, known); })
    {
    }

    ~PasswordTaker()
    {
        stopping = true;
        thread.join();
    }

    // Until the server holds the holder's password: false when it never came to hold it.
    bool holds() const
    {
        return cameToHold(changes);
    }

private:
    void take(const QMap<QString, QString> &server, const QString &first, const QStringList &known)
    {
        const QString name = QStringLiteral("taker");
        const QString statement = QStringLiteral("alter role divivored_app password '%1'").arg(known.last());
        for (int attempt = -1; !stopping; ++attempt) {
            {
                QSqlDatabase session =
                    loginSession(name, server, attempt < 0 ? first : known.at(attempt % known.size()));
                if (session.open()) {
                    QSqlQuery query(session);
                    // Another change of the role at the same moment fails this one; the session goes on.
                    while (!stopping) {
                        if (query.exec(statement))
                            ++changes;
                        else if (!session.isOpen() || !query.exec("select 1"))
                            break;
                    }
                }
            }
            QSqlDatabase::removeDatabase(name);
        }
    }

    std::atomic<bool> stopping{false};
    std::atomic<int> changes{0};
    std::thread thread;
};

// A holder of the login's password who locks a table the login writes (regions) and keeps it, on a session it
// opens again within 50 ms of losing it, until it is stopped.
class TableTaker
{
public:
    TableTaker(const QMap<QString, QString> &server, const QString &password)
        : thread([this, server, password] { take(server, password); })
    {
    }

    ~TableTaker()
    {
        stopping = true;
        thread.join();
    }

    // Until it holds the table: false when it never came to hold it.
    bool holds() const
    {
        return cameToHold(takes);
    }

private:
    void take(const QMap<QString, QString> &server, const QString &password)
    {
        const QString name = QStringLiteral("table taker");
        while (!stopping) {
            {
                QSqlDatabase session = loginSession(name, server, password);
                QSqlQuery query(session);
                if (session.open() && query.exec("set lock_timeout = 50") && query.exec("begin")
                    && query.exec("lock table regions in access exclusive mode")) {
                    ++takes;
                    while (!stopping && query.exec("select 1"))
                        QThread::msleep(50);
                }
            }
            QSqlDatabase::removeDatabase(name);
            QThread::msleep(50);
        }
    }

    std::atomic<bool> stopping{false};
    std::atomic<int> takes{0};
    std::thread thread;
};

// A holder of the login's password who changes the login's own role again and again, each change short, from
// sessions that come and go on threads of their own, until it is stopped: each session commits, three times, its
// password as it stands and a setting of its own with a pause between, and the next opens. The sessions take
// turns by a table they lock, so that each change begins as the one before commits: one is under way at every
// moment, none held long, and a superuser's change of the role meets one that commits at each try.
class RoleChurn
{
public:
    RoleChurn(const QMap<QString, QString> &server, const QString &password)
    {
        for (int index = 0; index < 3; ++index)
            threads.emplace_back([this, server, password, index] { churn(server, password, index); });
    }

    ~RoleChurn()
    {
        stopping = true;
        for (std::thread &thread : threads)
            thread.join();
    }

    // Until a change has gone through: false when none ever did.
    bool holds() const
    {
        return cameToHold(commits);
    }

private:
    void churn(const QMap<QString, QString> &server, const QString &password, int index)
    {
        const QString name = QString("churn %1").arg(index);
        QThread::msleep(100 * index);
        // In one message: the next change begins the moment the one before commits, with no round trip between.
        const QString change = QString("begin; lock table regions in exclusive mode;"
                                       " alter role divivored_app password '%1';"
                                       " alter role divivored_app set work_mem = '4MB'; select pg_sleep(0.8); commit")
                                   .arg(password);
        while (!stopping) {
            {
                QSqlDatabase session = loginSession(name, server, password);
                session.open();
                QSqlQuery query(session);
                for (int round = 0; round < 3 && session.isOpen() && !stopping; ++round) {
                    if (query.exec(change))
                        ++commits;
                    else
                        query.exec("rollback");
                }
            }
            QSqlDatabase::removeDatabase(name);
        }
    }

    std::atomic<bool> stopping{false};
    std::atomic<int> commits{0};
    std::vector<std::thread> threads;
};

// A session of the program's login, on a thread of its own, that runs its statements in turn until one fails
// or waits until the session ends.
class WaitingCall
{
public:
    WaitingCall(const QMap<QString, QString> &server, const QString &password, const QStringList &statements)
        : thread([server, password, statements] { call(server, password, statements); })
    {
    }

    ~WaitingCall() { thread.join(); }

private:
    static void call(const QMap<QString, QString> &server, const QString &password, const QStringList &statements)
    {
        const QString name = QStringLiteral("waiting call");
        {
            QSqlDatabase session = loginSession(name, server, password);
            QSqlQuery query(session);
            if (session.open()) {
                for (const QString &statement : statements) {
                    if (!query.exec(statement))
                        break;
                }
            }
        }
        QSqlDatabase::removeDatabase(name);
    }

    std::thread thread;
};

// A process of the server held stopped by a tracer, as a statement deep in a library that never looks for a
// request to end holds one (an XPath query of libxml over a large document, for minutes): it neither ends when
// asked nor goes on when continued, and ends only when killed. The tracer collects it then, so that the server
// sees it end; let go, it goes on.
class Tracer
{
public:
    explicit Tracer(pid_t pid)
        : pid(pid)
        , thread([this] { trace(); })
    {
    }

    ~Tracer()
    {
        stopping = true;
        thread.join();
    }

    // Until the process is stopped under the tracer: false when it never came to be.
    bool holds() const
    {
        QDeadlineTimer deadline(60000);
        while (!stopped && !deadline.hasExpired())
            QThread::msleep(10);
        return stopped;
    }

private:
    void trace()
    {
        if (::ptrace(PTRACE_ATTACH, pid, nullptr, nullptr) != 0)
            return;
        for (;;) {
            int status = 0;
            const pid_t reported = ::waitpid(pid, &status, __WALL | WNOHANG);
            if (reported < 0 || (reported == pid && (WIFEXITED(status) || WIFSIGNALED(status))))
                return;
            if (reported == pid && WIFSTOPPED(status))
                stopped = true;
            if (stopping) {
                ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
                return;
            }
            QThread::msleep(20);
        }
    }

    const pid_t pid;
    std::atomic<bool> stopping{false};
    std::atomic<bool> stopped{false};
    std::thread thread;
};

} // namespace

// An office of workstations on one database server that db/office prepared: a workstation reaches
// it over TLS with the server verified, a second one (a config folder of its own) sees what the
// first stored, servers that cannot prove themselves are refused before the password goes out, and
// preparing the server again leaves its data as they were.
class TestOfficeServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void secondWorkstationSeesTheFirstOnesPerson();
    void serverAdmitsTheProgramOnlyOverTlsWithScram();
    void refusedServers_data();
    void refusedServers();
    void serverElsewhereWithoutAuthorityIsNotContacted();
    void serverHereWithoutAuthorityIsReached();
    void preparingAgainKeepsTheData();
    void preparingGivesTheLoginTheRightsOfANewDatabase();
    // Before the login's networks are narrowed to this machine's addresses, which 127.0.1.N are not.
    void failedLoginsFromManyAddressesAreBoundedInAll();
    void networksStayAcrossPrepares();
    void hostRulesAreToldAsTheServerReadsThem_data();
    void hostRulesAreToldAsTheServerReadsThem();
    void statusTellsWhatTheServerDoesAndRecoveryPutsTheRulesInForce();
    void recoveryBringsTheWorkstationsBack();
    void recoverySetsAFloodsIdsBack();
    void rotationEndsTheOldPasswordsSessions();
    void holdersAreShutOut_data();
    void holdersAreShutOut();
    void commandsWaitForACommandAtWork_data();
    void commandsWaitForACommandAtWork();
    void commandsOnAnotherPortRefuse_data();
    void commandsOnAnotherPortRefuse();
    void restoreKeepsTheLoginOutOfTheDatabaseInTheMaking();
    void failedRestoreKeepsTheLoginOut();
    void existingServerIsPrepared();

private:
    Run office(const QStringList &arguments) const;
    Run cluster(const QStringList &arguments) const;
    // Starts db/<script> with the arguments, on the office's server, its output and errors as one; the suite
    // goes on meanwhile.
    void launch(QProcess &process, const QString &script, const QStringList &arguments) const;
    QProcessEnvironment environment() const;
    QMap<QString, QString> officeSettings(const QString &host, int port, const QString &authority) const;
    // Runs the start-up: the login with the demo password when the connection opens, else the
    // settings dialog is cancelled. The exit code: 3 logged in, 0 given up. The program ends its
    // session as it closes; the workstation then logs in again for the suite's own work on it.
    int start(const Workstation &workstation);
    QString dump() const;
    // What the program's login may do in the database, one line per object: the database, its
    // schemas, every relation and sequence of its own schema, every function.
    QStringList loginRights(const QString &database) const;
    QString rightsBeyondANewDatabases() const;
    bool grantAsOlderScriptsDid() const;
    // The server's superuser's statements, on a connection of their own (not a psql of db/cluster,
    // which sees to the whole cluster first): the first column of the rows, one a line; empty when
    // they fail. A run's is whether they all ran.
    QString superuserValue(const QString &statement, const QString &database = "divivored") const;
    bool superuserRun(const QStringList &statements) const;
    // The lines that admit the program's login, each as "type address [mask]".
    QString loginRules() const;
    // A session of the program's login over TLS, as a workstation at that host opens it; open or not.
    QSqlDatabase programSession(const QString &name, const QString &host, const QString &password) const;
    // Writes the server's host rules and waits until the server has read them.
    bool writeHostRules(const QByteArray &rules) const;
    // Whether the login opens a session from the address (through a relay from it) or on the server's socket.
    bool opensFrom(const QString &from, bool tls, const QString &password) const;
    static void makeFolderOpen(const QString &path);

    QString address;
    QString dummyLink;
    QTemporaryDir scratch{QDir::tempPath() + "/tst_officeserver-XXXXXX"};
    QString checkout;
    QString authorityFile;
    QString programPassword;
    QString superuserPassword;
    int officePort = 0;
    std::unique_ptr<TestAuthority> otherAuthority;
    QString firstPerson;
    // The login's rights in the office's database as the first prepare made it.
    QStringList newDatabaseRights;
    QString existing;
    bool existingStarted = false;
};

void TestOfficeServer::makeFolderOpen(const QString &path)
{
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                    | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                    | QFileDevice::ExeOther);
}

QProcessEnvironment TestOfficeServer::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DIVIVORED_CLUSTER");
    environment.remove("DIVIVORED_SCHEMA_DIR");
    environment.insert("DIVIVORED_PGPORT", QString::number(officePort));
    return environment;
}

Run TestOfficeServer::office(const QStringList &arguments) const
{
    return runProgram(checkout + "/db/office", arguments, environment());
}

Run TestOfficeServer::cluster(const QStringList &arguments) const
{
    return runProgram(checkout + "/db/cluster", arguments, environment());
}

void TestOfficeServer::launch(QProcess &process, const QString &script, const QStringList &arguments) const
{
    process.setProcessEnvironment(environment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(checkout + "/db/" + script, arguments);
}

void TestOfficeServer::initTestCase()
{
    Q_INIT_RESOURCE(icons);
    if (geteuid() != 0)
        QSKIP("db/office runs as root, as ./test does on CI");
    stopServersOfEarlierRuns();
    address = networkAddress();
    if (address.isEmpty()) {
        // A machine without a network: an address of a dummy interface of the suite's own.
        dummyLink = QString("divivored%1").arg(portAfterTests(2));
        const QString dummyAddress = QString("198.51.100.%1").arg(portAfterTests(2) % 250 + 1);
        const QProcessEnvironment plain = QProcessEnvironment::systemEnvironment();
        const Run added = runProgram("ip", {"link", "add", dummyLink, "type", "dummy"}, plain);
        if (added.code != 0) {
            dummyLink.clear();
            QSKIP(qPrintable("this machine has no address but loopback ones, and no dummy interface can be "
                             "added for one (ip link add: " + added.output.trimmed() + ")"));
        }
        QCOMPARE(runProgram("ip", {"addr", "add", dummyAddress + "/32", "dev", dummyLink}, plain).code, 0);
        QCOMPARE(runProgram("ip", {"link", "set", dummyLink, "up"}, plain).code, 0);
        address = dummyAddress;
    }
    otherAuthority = std::make_unique<TestAuthority>("Another authority");
    QVERIFY(otherAuthority->isValid());

    // A copy of the project's database scripts, as an office's checkout holds them, that the
    // postgres user can reach.
    QVERIFY(scratch.isValid());
    makeFolderOpen(scratch.path());
    checkout = scratch.filePath("office");
    QVERIFY(QDir().mkpath(checkout + "/db/schema"));
    makeFolderOpen(checkout);
    const QString source = DIVIVORED_SOURCE_DIR;
    for (const QString &file : {QString("db/cluster"), QString("db/office"), QString("db/demo.sql")})
        QVERIFY(QFile::copy(source + "/" + file, checkout + "/" + file));
    for (const QString &file : QDir(source + "/db/schema").entryList({"*.sql"}, QDir::Files))
        QVERIFY(QFile::copy(source + "/db/schema/" + file, checkout + "/db/schema/" + file));

    officePort = portAfterTests(2);
    const Run prepared = office({"prepare", address, "--demo"});
    QVERIFY2(prepared.code == 0, qPrintable(prepared.output));
    QVERIFY2(prepared.output.contains(QString("address      %1:%2").arg(address).arg(officePort)),
             qPrintable(prepared.output));

    const Run authority = office({"authority"});
    QCOMPARE(authority.code, 0);
    QVERIFY(authority.output.startsWith("-----BEGIN CERTIFICATE-----"));
    authorityFile = scratch.filePath("office-authority.pem");
    QFile file(authorityFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(authority.output.toLatin1());
    file.close();
    const Run password = office({"program-password"});
    QCOMPARE(password.code, 0);
    programPassword = password.output.trimmed();
    QVERIFY(!programPassword.isEmpty());
    superuserPassword = cluster({"password"}).output.trimmed();
    QVERIFY(!superuserPassword.isEmpty());
    newDatabaseRights = loginRights("divivored");
}

void TestOfficeServer::cleanupTestCase()
{
    if (!checkout.isEmpty())
        cluster({"stop"});
    if (existingStarted) {
        runProgram("runuser", {"-u", "postgres", "--", "/usr/lib/postgresql/15/bin/pg_ctl", "-D", existing + "/data",
                               "-m", "immediate", "-w", "stop"},
                   QProcessEnvironment::systemEnvironment());
        // db/office keeps a server's files beside db/cluster's clusters, named after the server.
        const QString name = QCryptographicHash::hash(QString("%1:%2").arg(existing).arg(portAfterTests(3)).toUtf8(),
                                                      QCryptographicHash::Sha256)
                                 .toHex()
                                 .left(16);
        QDir(QString(getpwnam("postgres")->pw_dir) + "/divivored/office-" + name).removeRecursively();
    }
    if (!dummyLink.isEmpty())
        runProgram("ip", {"link", "del", dummyLink}, QProcessEnvironment::systemEnvironment());
}

QMap<QString, QString> TestOfficeServer::officeSettings(const QString &host, int port, const QString &authority) const
{
    QMap<QString, QString> settings{{"address", QString("%1:%2").arg(host).arg(port)},
                                    {"database", "divivored"},
                                    {"user", "divivored_app"},
                                    {"password", programPassword}};
    if (!authority.isEmpty())
        settings.insert("sslRootCert", authority);
    return settings;
}

int TestOfficeServer::start(const Workstation &workstation)
{
    workstation.use();
    ModalScript script({[](QWidget *modal) {
        if (auto *password = modal->findChild<QLineEdit *>("passwordLineEdit")) {
            password->setText("demo");
            modal->findChild<QPushButton *>("loginPushButton")->click();
        } else {
            qobject_cast<QDialog *>(modal)->reject();
        }
    }});
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&elapsed] {
        MainWindow *window = MainWindow::instance();
        if (window && window->isVisible())
            QApplication::exit(3);
        else if (elapsed.elapsed() > 60000)
            QApplication::exit(-1);
    });
    poll.start(20);
    const int code = Startup::run();
    if (script.unexpected != 0)
        qWarning() << "a modal beyond the login:" << script.unexpected;
    if (code == 3) {
        QSqlQuery ended(SQLDriver::getDB());
        if (!ended.exec("select logged_user_id()") || !ended.next() || !ended.isNull(0))
            return -2;
        LoginStateManager::instance()->login("demo");
    }
    return code;
}

// The first workstation stores a person; the second, with its own settings, logs in and sees it.
void TestOfficeServer::secondWorkstationSeesTheFirstOnesPerson()
{
    MessageRecorder boxes;
    Workstation first(officeSettings(address, officePort, authorityFile));
    QCOMPARE(start(first), 3);
    QCOMPARE(boxes.count(), 0);
    QVERIFY(LoginStateManager::instance()->getLoggedUser().getId() > 0);
    QSqlQuery tls(SQLDriver::getDB());
    QVERIFY(tls.exec("select ssl from pg_stat_ssl where pid = pg_backend_pid()") && tls.next());
    QVERIFY(tls.value(0).toBool());
    Person person;
    person.setSurname("Первая-Рабочая");
    person.setName("Анна");
    QVERIFY(Persons::instance()->create(person));
    firstPerson = person.getSurname();

    Workstation second(officeSettings(address, officePort, authorityFile));
    QCOMPARE(start(second), 3);
    QCOMPARE(boxes.count(), 0);
    Person own;
    own.setSurname("Вторая-Рабочая");
    QVERIFY(Persons::instance()->create(own));
    QStringList surnames;
    for (const Person &stored : Persons::instance()->all(false))
        surnames << stored.getSurname();
    QVERIFY2(surnames.contains(firstPerson), qPrintable(surnames.join(", ")));
    QVERIFY(surnames.contains("Вторая-Рабочая"));
}

// The server admits the program's login over TLS with scram only: pg_hba.conf's lines for it, a connection
// without TLS from the network, and a replication connection.
void TestOfficeServer::serverAdmitsTheProgramOnlyOverTlsWithScram()
{
    {
        QSqlDatabase plain = QSqlDatabase::addDatabase("QPSQL", "plain");
        plain.setHostName(address);
        plain.setPort(officePort);
        plain.setDatabaseName("divivored");
        plain.setUserName("divivored_app");
        plain.setPassword(programPassword);
        plain.setConnectOptions("sslmode=disable;connect_timeout=5");
        QVERIFY(!plain.open());
        QVERIFY2(rejectedByHba(plain.lastError().text()),
                 qPrintable(plain.lastError().text()));
    }
    QSqlDatabase::removeDatabase("plain");

    // A replication connection, which a line for "all" databases does not hold, is refused before the server
    // reads the password too: the same answer for any password, without TLS, from this machine.
    QStringList answers;
    for (const QString &password : {programPassword, QString("wrong")}) {
        {
            QSqlDatabase replication = QSqlDatabase::addDatabase("QPSQL", "replication");
            replication.setHostName("127.0.0.1");
            replication.setPort(officePort);
            replication.setDatabaseName("divivored");
            replication.setUserName("divivored_app");
            replication.setPassword(password);
            replication.setConnectOptions("sslmode=disable;replication=true;connect_timeout=5");
            QVERIFY(!replication.open());
            answers << replication.lastError().text();
        }
        QSqlDatabase::removeDatabase("replication");
    }
    QVERIFY2(answers.first() == answers.last() && answers.first().contains("pg_hba.conf"), qPrintable(answers.join('\n')));

    const Run rules = cluster({"psql", "-d", "postgres", "-tA", "-F", " ", "-c",
                               "select type, database, auth_method from pg_hba_file_rules "
                               "where 'divivored_app' = any(user_name) order by line_number"});
    QCOMPARE(rules.code, 0);
    QCOMPARE(rules.output.trimmed().split('\n'),
             QStringList({"host {replication} reject", "local {replication} reject", "hostssl {divivored} scram-sha-256",
                          "host {all} reject", "local {all} reject"}));
    const Run firstRules = cluster({"psql", "-d", "postgres", "-tAc",
                                    "select min(line_number) from pg_hba_file_rules "
                                    "where user_name <> '{divivored_app}'"});
    const Run programRules = cluster({"psql", "-d", "postgres", "-tAc",
                                      "select max(line_number) from pg_hba_file_rules "
                                      "where user_name = '{divivored_app}'"});
    QVERIFY(programRules.output.trimmed().toInt() < firstRules.output.trimmed().toInt());
}

void TestOfficeServer::refusedServers_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("office server, another authority") << "other authority" << "не подписан центром";
    QTest::newRow("fake: another authority") << "fake other authority" << "не подписан центром";
    QTest::newRow("fake: another name") << "fake other name" << "не на тот адрес";
    QTest::newRow("fake: no TLS") << "fake no tls" << "не поддерживает защищённое";
    QTest::newRow("fake: clear-text password") << "fake cleartext" << "запросил его в другом виде";
    QTest::newRow("fake: md5") << "fake md5" << "запросил его в другом виде";
    QTest::newRow("fake: scram without channel binding") << "fake scram" << "запросил его в другом виде";
}

// Each is refused with the box and the settings dialog, and the password never goes out: the fake
// servers record what they receive. (A real server without TLS is refused in existingServerIsPrepared.)
void TestOfficeServer::refusedServers()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    TestAuthority authority;
    QVERIFY(authority.isValid());
    const TestAuthority::Issued good = authority.issue({"127.0.0.1", "localhost"});
    const TestAuthority::Issued otherName = authority.issue({"db.example", "127.0.0.2"});
    const TestAuthority::Issued otherSigner = otherAuthority->issue({"127.0.0.1", "localhost"});
    QVERIFY(!good.certificateFile.isEmpty() && !otherName.certificateFile.isEmpty()
            && !otherSigner.certificateFile.isEmpty());

    std::unique_ptr<FakePgServer> fake;
    QMap<QString, QString> settings;
    if (kind.startsWith("fake")) {
        FakePgServer::Script script;
        if (kind != "fake no tls") {
            const TestAuthority::Issued &shown = kind == "fake other authority" ? otherSigner
                                                 : kind == "fake other name"    ? otherName
                                                                                : good;
            script.certificateFile = shown.certificateFile;
            script.keyFile = shown.keyFile;
        }
        script.ask = kind == "fake md5"    ? FakePgServer::Ask::Md5
                     : kind == "fake scram" ? FakePgServer::Ask::ScramWithoutBinding
                                            : FakePgServer::Ask::Cleartext;
        fake = std::make_unique<FakePgServer>(QHostAddress::LocalHost, script);
        QVERIFY(fake->isListening());
        settings = officeSettings("127.0.0.1", fake->port(), authority.certificateFile());
    } else {
        settings = officeSettings(address, officePort, otherAuthority->certificateFile());
    }

    MessageRecorder boxes;
    Workstation workstation(settings);
    QCOMPARE(start(workstation), 0);
    QVERIFY(!SQLDriver::getDB().isOpen());
    if (fake) {
        QVERIFY(fake->connections() > 0);
        QVERIFY2(!fake->received().contains(programPassword.toUtf8()), fake->received().toHex().constData());
        QVERIFY2(!fake->answers().startsWith('p'), fake->answers().toHex().constData());
        // Past TLS the login name did reach it: the server was talked to, then left.
        QCOMPARE(fake->received().contains("divivored_app"), kind != "fake other authority"
                                                                 && kind != "fake other name"
                                                                 && kind != "fake no tls");
    }
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QString("Ошибка"));
    QVERIFY2(boxes.lastText().startsWith(connectionFailure + "сервер БД") ||
                 boxes.lastText().startsWith(connectionFailure + "сертификат сервера БД"),
             qPrintable(boxes.lastText()));
    QVERIFY2(boxes.lastText().contains(reason), qPrintable(boxes.lastText()));
    QVERIFY2(boxes.lastText().contains(notSent), qPrintable(boxes.lastText()));
}

// A server on another computer is never contacted while no authority is configured.
void TestOfficeServer::serverElsewhereWithoutAuthorityIsNotContacted()
{
    FakePgServer::Script script;
    FakePgServer fake(QHostAddress(address), script);
    QVERIFY(fake.isListening());
    MessageRecorder boxes;
    Workstation workstation(officeSettings(address, fake.port(), QString()));
    QCOMPARE(start(workstation), 0);
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.lastText().startsWith(connectionFailure + QString("сервер БД «%1» находится на другом компьютере")
                                                                 .arg(address)),
             qPrintable(boxes.lastText()));
    QVERIFY(boxes.lastText().contains("sslRootCert"));
    QTest::qWait(100);
    QCOMPARE(fake.connections(), 0);
}

// The one exception: a server on this computer while no authority is configured.
void TestOfficeServer::serverHereWithoutAuthorityIsReached()
{
    MessageRecorder boxes;
    Workstation workstation(officeSettings("127.0.0.1", officePort, QString()));
    QCOMPARE(start(workstation), 3);
    QCOMPARE(boxes.count(), 0);
}

// The office's data, without the server's bookkeeping of sessions, which a recovery ends.
QString TestOfficeServer::dump() const
{
    const QStringList bookkeeping{"login_tokens", "session_backends", "session_revocations", "login_failures",
                                  "failure_minutes"};
    QStringList arguments{"dump", "--data-only", "--inserts"};
    for (const QString &table : bookkeeping)
        arguments << QString("--exclude-table-data=%1").arg(table);
    const Run dumped = cluster(arguments);
    if (dumped.code != 0)
        return QString();
    // pg_dump guards each dump with a key of its own; the bookkeeping's sequences move with every check.
    QStringList lines = dumped.output.split('\n');
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&bookkeeping](const QString &line) {
                                   return line.startsWith("\\restrict ") || line.startsWith("\\unrestrict ")
                                          || std::any_of(bookkeeping.begin(), bookkeeping.end(),
                                                         [&line](const QString &table) {
                                                             return line.contains("public." + table);
                                                         });
                               }),
                lines.end());
    return lines.join('\n');
}

namespace {

// Opens the connection, runs the statements one by one, and gives each one's rows to the reader;
// false at the first that fails.
template<typename Reader>
bool runAsSuperuser(const QString &password, int port, const QString &database, const QStringList &statements,
                    Reader read)
{
    bool ran = true;
    {
        QSqlDatabase connection = QSqlDatabase::addDatabase("QPSQL", "superuser");
        connection.setHostName("127.0.0.1");
        connection.setPort(port);
        connection.setDatabaseName(database);
        connection.setUserName("postgres");
        connection.setPassword(password);
        ran = connection.open();
        QSqlQuery query(connection);
        for (const QString &statement : statements) {
            if (!ran || !query.exec(statement)) {
                qWarning() << statement << connection.lastError().text() << query.lastError().text();
                ran = false;
                break;
            }
            read(query);
        }
    }
    QSqlDatabase::removeDatabase("superuser");
    return ran;
}

} // namespace

QString TestOfficeServer::superuserValue(const QString &statement, const QString &database) const
{
    QStringList rows;
    runAsSuperuser(superuserPassword, officePort, database, {statement}, [&rows](QSqlQuery &query) {
        while (query.next())
            rows << query.value(0).toString();
    });
    return rows.join('\n');
}

bool TestOfficeServer::superuserRun(const QStringList &statements) const
{
    return runAsSuperuser(superuserPassword, officePort, "divivored", statements, [](QSqlQuery &) {});
}

QStringList TestOfficeServer::loginRights(const QString &database) const
{
    const QString read = superuserValue(R"(
        with held (kind, name, rights) as (
            select 'database', 'itself',
                   array(select m from unnest(array['create', 'temporary', 'connect']) m
                         where has_database_privilege('divivored_app', current_database(), m))
            union all
            select 'schema', n.nspname, array(select m from unnest(array['create', 'usage']) m
                                              where has_schema_privilege('divivored_app', n.oid, m))
            from pg_namespace n where n.nspname not like 'pg\_t%'
            union all
            select 'relation', c.oid::regclass::text,
                   array(select m from unnest(array['select', 'insert', 'update', 'delete', 'truncate', 'references',
                                                    'trigger']) m
                         where has_table_privilege('divivored_app', c.oid, m))
            from pg_class c where c.relnamespace = 'public'::regnamespace and c.relkind in ('r', 'p', 'v', 'm', 'f')
            union all
            select 'sequence', c.oid::regclass::text,
                   array(select m from unnest(array['usage', 'select', 'update']) m
                         where has_sequence_privilege('divivored_app', c.oid, m))
            from pg_class c where c.relnamespace = 'public'::regnamespace and c.relkind = 'S'
            union all
            select 'function', p.oid::regprocedure::text,
                   array(select 'execute' where has_function_privilege('divivored_app', p.oid, 'execute'))
            from pg_proc p)
        select kind || ' ' || name || ': ' || array_to_string(rights, ',') from held order by 1)",
                                        database);
    return read.split('\n');
}

// What the login may do differs from a new database's (lines it holds beyond, "+", and short of, "-").
QString TestOfficeServer::rightsBeyondANewDatabases() const
{
    const QStringList rights = loginRights("divivored");
    QStringList lines;
    for (const QString &line : rights)
        if (!newDatabaseRights.contains(line))
            lines << "+ " + line;
    for (const QString &line : newDatabaseRights)
        if (!rights.contains(line))
            lines << "- " + line;
    return lines.join('\n');
}

// What older scripts left: every table's rows granted to the login, the retired ids' among them.
bool TestOfficeServer::grantAsOlderScriptsDid() const
{
    return superuserRun({"grant select, insert, update, delete on all tables in schema public to divivored_app"});
}

// Whatever prepares a database leaves the login the rights of a new one, whatever was granted before:
// a prepare, again in a row, and the working cluster's ensure. None lets it write a table only the
// server keeps (one it may not even read), the retired ids above all.
void TestOfficeServer::preparingGivesTheLoginTheRightsOfANewDatabase()
{
    QVERIFY(newDatabaseRights.size() > 1000);
    QVERIFY(newDatabaseRights.contains("relation retired_ids: "));
    QVERIFY(newDatabaseRights.contains("relation ph_person: select,insert,update,delete"));
    const QStringList serversOwn = newDatabaseRights.filter(QRegularExpression("^relation \\S+: (?!select)\\S"));
    QVERIFY2(serversOwn.isEmpty(), qPrintable(serversOwn.join('\n')));
    for (const QString &road : {QString("prepare"), QString("prepare again"), QString("ensure")}) {
        QVERIFY(grantAsOlderScriptsDid());
        const Run ran = road == "ensure" ? cluster({"ensure"}) : office({"prepare", address});
        QVERIFY2(ran.code == 0, qPrintable(ran.output));
        const QString beyond = rightsBeyondANewDatabases();
        QVERIFY2(beyond.isEmpty(), qPrintable(road + ":\n" + beyond));
    }
    QCOMPARE(superuserValue("select has_table_privilege('divivored_app', 'retired_ids', 'insert, update, delete')"),
             QString("false"));
}

// Failed logins of nobody from eight addresses of this machine (127.0.1.N, each reaching the server
// through a relay of its own) are journalled as those from one address are: a few entries a minute in
// all, each counted once, the rest in one entry a minute with their number.
void TestOfficeServer::failedLoginsFromManyAddressesAreBoundedInAll()
{
    constexpr int addresses = 8;
    QVERIFY(superuserRun({"delete from login_failures", "delete from failure_minutes"}));
    const QString journalled = superuserValue("select coalesce(max(id), 0) from audit");
    const auto minute = [this] {
        return superuserValue("select extract(epoch from date_trunc('minute', now()))::bigint").toLongLong();
    };
    const qint64 first = minute();
    for (int n = 1; n <= addresses; ++n) {
        const TcpProxy relay(QString("127.0.0.1:%1").arg(officePort), QString("127.0.1.%1").arg(n));
        {
            QSqlDatabase guesser = QSqlDatabase::addDatabase("QPSQL", "guesser");
            const SQLDriver::Address through = SQLDriver::parseAddress(relay.address());
            guesser.setHostName(through.host);
            guesser.setPort(through.port);
            guesser.setDatabaseName("divivored");
            guesser.setUserName("divivored_app");
            guesser.setPassword(programPassword);
            guesser.setConnectOptions(
                QString("sslmode=verify-full;sslrootcert=%1;connect_timeout=60").arg(authorityFile));
            QVERIFY2(guesser.open(), qPrintable(guesser.lastError().text()));
            QSqlQuery query(guesser);
            QVERIFY2(query.exec(QString("call login('wrong-%1', null, null)").arg(n)) && query.next(),
                     qPrintable(query.lastError().text()));
            QVERIFY(query.isNull(0));
        }
        QSqlDatabase::removeDatabase("guesser");
    }
    const qint64 minutes = (minute() - first) / 60 + 1;
    QCOMPARE(superuserValue("select count(distinct source) || ' ' || count(*) from login_failures"
                            " where who is null and not pending and source like '127.0.1.%'"),
             QString("%1 %1").arg(addresses));
    // The minutes over: what was counted is journalled.
    QVERIFY(superuserRun({"update failure_minutes set minute = minute - interval '1 minute'",
                          "select failure_minutes_summed()"}));
    const QStringList entries =
        superuserValue("select what from audit where id > " + journalled + " and wher = 'login' order by id")
            .split('\n');
    const QStringList each = entries.filter(QRegularExpression("^Неудачный вход в систему \\(попыток за минуту: "));
    const QStringList counts = entries.filter(QRegularExpression(
        "^Неудачный вход в систему с нескольких адресов \\(первый — 127\\.0\\.1\\.\\d+\\): ещё \\d+ за минуту"));
    QCOMPARE(each.size() + counts.size(), entries.size());
    // Beyond three a minute, some minute had more.
    QVERIFY2(each.size() <= 3 * minutes && counts.size() <= minutes && (addresses <= 3 * minutes || !counts.isEmpty()),
             qPrintable(entries.join('\n')));
    int counted = 0;
    for (const QString &entry : counts)
        counted += QRegularExpression("ещё (\\d+) за минуту").match(entry).captured(1).toInt();
    QCOMPARE(each.size() + counted, addresses);
}

// A second run of the command finds everything in place: the data, the authority and the
// program's password stay, and workstations keep connecting.
void TestOfficeServer::preparingAgainKeepsTheData()
{
    const QString before = dump();
    QVERIFY(before.contains(firstPerson.isEmpty() ? QString("INSERT") : firstPerson));
    const Run again = office({"prepare", address, "--demo"});
    QVERIFY2(again.code == 0, qPrintable(again.output));
    QVERIFY2(again.output.contains("its data stay as they are"), qPrintable(again.output));
    QVERIFY2(!again.output.contains("made") && !again.output.contains("signed") && !again.output.contains("restart"),
             qPrintable(again.output));
    QCOMPARE(dump(), before);
    QFile authority(authorityFile);
    QVERIFY(authority.open(QIODevice::ReadOnly));
    QCOMPARE(office({"authority"}).output.toLatin1(), authority.readAll());
    QCOMPARE(office({"program-password"}).output.trimmed(), programPassword);

    MessageRecorder boxes;
    Workstation workstation(officeSettings(address, officePort, authorityFile));
    QCOMPARE(start(workstation), 3);
    QCOMPARE(boxes.count(), 0);
}

QString TestOfficeServer::loginRules() const
{
    return cluster({"psql", "-d", "postgres", "-tAc",
                    "select concat_ws(' ', type, address, netmask) from pg_hba_file_rules "
                    "where 'divivored_app' = any(user_name) and auth_method = 'scram-sha-256' order by line_number"})
        .output.trimmed();
}

QSqlDatabase TestOfficeServer::programSession(const QString &name, const QString &host, const QString &password) const
{
    QSqlDatabase connection = QSqlDatabase::addDatabase("QPSQL", name);
    connection.setHostName(host);
    connection.setPort(officePort);
    connection.setDatabaseName("divivored");
    connection.setUserName("divivored_app");
    connection.setPassword(password);
    connection.setConnectOptions(QString("sslmode=verify-full;sslrootcert=%1;connect_timeout=5").arg(authorityFile));
    connection.open();
    return connection;
}

// The networks the login may come from are the administrator's: kept by every prepare that names none (as
// ./run's and bench/run's). This machine stays one of the login's places, so the suite's workstations here
// go on connecting after it.
void TestOfficeServer::networksStayAcrossPrepares()
{
    QCOMPARE(loginRules(), QString("hostssl all"));
    const QString restricted =
        "hostssl samehost\nhostssl 203.0.113.0 255.255.255.0\nhostssl 198.51.100.7 255.255.255.255";
    Run prepared = office({"prepare", address, "--network", "203.0.113.0/24", "--network", "198.51.100.7/32"});
    QVERIFY2(prepared.code == 0, qPrintable(prepared.output));
    QVERIFY2(prepared.output.contains("from this machine and 203.0.113.0/24 198.51.100.7/32"),
             qPrintable(prepared.output));
    QCOMPARE(loginRules(), restricted);
    // The server's rules in force, told as the networks were given.
    const Run status = office({"status"});
    QVERIFY2(status.output.contains("admitted from this machine and 203.0.113.0/24 198.51.100.7/32 over TLS with scram\n"),
             qPrintable(status.output));
    prepared = office({"prepare"});
    QVERIFY2(prepared.code == 0, qPrintable(prepared.output));
    QCOMPARE(loginRules(), restricted);
    // This machine is one of the login's places: a workstation here connects at the server's address.
    {
        const QSqlDatabase here = programSession("here", address, programPassword);
        QVERIFY2(here.isOpen(), qPrintable(here.lastError().text()));
    }
    QSqlDatabase::removeDatabase("here");
    const Run refused = office({"prepare", "--network", "192.168.1.0"});
    QVERIFY(refused.code != 0);
    QVERIFY2(refused.output.contains("not a network: 192.168.1.0"), qPrintable(refused.output));
    QCOMPARE(loginRules(), restricted);
}

bool TestOfficeServer::writeHostRules(const QByteArray &rules) const
{
    QFile file(superuserValue("show hba_file"));
    const QString loaded = superuserValue("select pg_conf_load_time()");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(rules) != rules.size() || !file.flush()
        || !superuserRun({"select pg_reload_conf()"}))
        return false;
    // Each new session tells when the server last read its files.
    QDeadlineTimer deadline(60000);
    while (superuserValue("select pg_conf_load_time()") == loaded) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

bool TestOfficeServer::opensFrom(const QString &from, bool tls, const QString &password) const
{
    std::unique_ptr<TcpProxy> relay;
    SQLDriver::Address server{superuserValue("show unix_socket_directories").remove('"'), officePort};
    if (from != "socket") {
        relay = std::make_unique<TcpProxy>(QString("127.0.0.1:%1").arg(officePort), from);
        server = SQLDriver::parseAddress(relay->address());
    }
    bool opens = false;
    {
        QSqlDatabase session = QSqlDatabase::addDatabase("QPSQL", "from");
        session.setHostName(server.host);
        session.setPort(server.port);
        session.setDatabaseName("divivored");
        session.setUserName("divivored_app");
        session.setPassword(password);
        session.setConnectOptions(tls ? QString("sslmode=verify-full;sslrootcert=%1;connect_timeout=10").arg(authorityFile)
                                      : QString("sslmode=disable;connect_timeout=10"));
        opens = session.open();
    }
    QSqlDatabase::removeDatabase("from");
    return opens;
}

void TestOfficeServer::hostRulesAreToldAsTheServerReadsThem_data()
{
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("below");
    QTest::addColumn<QString>("admitted");
    QTest::addColumn<bool>("warned");
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("rightPassword");
    QTest::addColumn<bool>("opens");
    const QString office = "from this machine and 203.0.113.0/24 198.51.100.7/32 over TLS with scram";
    QTest::newRow("trust for a group of the login's, first")
        << QStringList{"host all +divivored_app 127.0.1.0/24 trust"} << QStringList()
        << "from 127.0.1.0/24 with or without TLS, without a password (trust); " + office << true << "127.0.1.7"
        << false << false << true;
    QTest::newRow("trust without TLS, first")
        << QStringList{"hostnossl divivored divivored_app 127.0.1.0/24 trust"} << QStringList()
        << "from 127.0.1.0/24 without TLS, without a password (trust); " + office << true << "127.0.1.7" << false
        << false << true;
    QTest::newRow("TLS with scram below db/office's lines")
        << QStringList() << QStringList{"hostssl divivored all 127.0.1.0/24 scram-sha-256"}
        << office + "; refused from 127.0.1.0/24" << false << "127.0.1.7" << true << true << false;
    QTest::newRow("an address refused in a network admitted")
        << QStringList{"host all divivored_app 127.0.1.7/32 reject",
                       "hostssl divivored divivored_app 127.0.1.0/24 scram-sha-256"}
        << QStringList()
        << "from this machine and 127.0.1.0/24 203.0.113.0/24 198.51.100.7/32 over TLS with scram; refused from "
           "127.0.1.7/32"
        << false << "127.0.1.7" << true << true << false;
    QTest::newRow("another database, another group, first")
        << QStringList{"host sameuser all 127.0.1.0/24 trust", "host all +pg_monitor 127.0.1.0/24 trust"}
        << QStringList() << office << false << "127.0.1.7" << false << false << false;
    QTest::newRow("the socket, first") << QStringList{"local all all trust"} << QStringList()
                                       << office + "; on its socket without a password (trust)" << true << "socket"
                                       << false << false << true;
}

// db/office status tells where and how the server's host rules admit the program's login, as the server reads
// them, whoever wrote them: the first line that holds a connection decides. What it tells, the server does.
void TestOfficeServer::hostRulesAreToldAsTheServerReadsThem()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, below);
    QFETCH(QString, admitted);
    QFETCH(bool, warned);
    QFETCH(QString, from);
    QFETCH(bool, tls);
    QFETCH(bool, rightPassword);
    QFETCH(bool, opens);

    QFile file(superuserValue("show hba_file"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray own = file.readAll();
    file.close();
    auto putBack = qScopeGuard([this, own] { QVERIFY(writeHostRules(own)); });
    const QByteArray end = "# DiviVored (db/office): end\n";
    QVERIFY(own.contains(end));
    QByteArray rules = own;
    rules.replace(end, end + below.join('\n').toUtf8() + (below.isEmpty() ? "" : "\n"));
    QVERIFY(writeHostRules(first.join('\n').toUtf8() + (first.isEmpty() ? "" : "\n") + rules));

    const Run status = office({"status"});
    QCOMPARE(status.code, 0);
    QVERIFY2(status.output.contains("; the program's login is admitted " + admitted + "\n"), qPrintable(status.output));
    QCOMPARE(status.output.contains("warning: the program's login is admitted otherwise than over TLS with scram"),
             warned);
    QCOMPARE(opensFrom(from, tls, rightPassword ? programPassword : QString("wrong")), opens);
}

// A trust line taken out of the host rules' file while the server has yet to load the file still admits: status
// tells the file's rules as not yet in force, and a login shut out as such, with exit status 4; db/office recover
// lets the login in and puts the file's rules in force.
void TestOfficeServer::statusTellsWhatTheServerDoesAndRecoveryPutsTheRulesInForce()
{
    QFile file(superuserValue("show hba_file"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray own = file.readAll();
    file.close();
    auto putBack = qScopeGuard([this, own] { QVERIFY(writeHostRules(own)); });
    QVERIFY(writeHostRules("host all +divivored_app 127.0.1.0/24 trust\n" + own));
    QVERIFY(opensFrom("127.0.1.7", false, "wrong"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(own), own.size());
    file.close();

    Run status = office({"status"});
    QCOMPARE(status.code, 4);
    QVERIFY2(status.output.contains("the rules told are the file's, not yet in force") && !status.output.contains("trust"),
             qPrintable(status.output));
    QVERIFY(opensFrom("127.0.1.7", false, "wrong"));

    QVERIFY(superuserRun({"alter role divivored_app nologin"}));
    status = office({"status"});
    QCOMPARE(status.code, 4);
    QVERIFY2(status.output.contains("the program's login is shut out (NOLOGIN)")
                 && status.output.contains("db/office recover lets it in again"),
             qPrintable(status.output));

    const Run recovered = office({"recover"});
    QVERIFY2(recovered.code == 0, qPrintable(recovered.output));
    QVERIFY(!opensFrom("127.0.1.7", false, "wrong"));
    QVERIFY(opensFrom(address, true, programPassword));
    status = office({"status"});
    QVERIFY2(status.code == 0 && !status.output.contains("shut out") && !status.output.contains("not yet in force"),
             qPrintable(status.output));
}

// What a client of the program's login can leave behind to stop the office (a snapshot held open,
// defaults planted on the login, the shared lock table spent, a session's token) db/office recover
// undoes in one command, without losing anything stored; the workstations then log in again.
void TestOfficeServer::recoveryBringsTheWorkstationsBack()
{
    // The workstations reach the server at its address; its superuser only on this machine.
    const auto openAs = [this](const QString &name, const QString &user, const QString &password) {
        QSqlDatabase connection = QSqlDatabase::addDatabase("QPSQL", name);
        connection.setHostName(user == "postgres" ? QStringLiteral("127.0.0.1") : address);
        connection.setPort(officePort);
        connection.setDatabaseName("divivored");
        connection.setUserName(user);
        connection.setPassword(password);
        connection.setConnectOptions(
            QString("sslmode=verify-full;sslrootcert=%1;connect_timeout=5").arg(authorityFile));
        connection.open();
        return connection;
    };
    const auto planted = [this] {
        return cluster({"psql", "-tAc",
                        "select coalesce(string_agg(array_to_string(setconfig, ','), ';'), '') "
                        "from pg_db_role_setting where setrole = 'divivored_app'::regrole"})
            .output.trimmed();
    };
    // A district added as the windows' dialogs add it, under the key the dialog keeps: whether the
    // key was new (the row stored now) or found stored (nothing stored again); none when it failed.
    const QString lostKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const auto addDistrict = [&openAs, &lostKey, this](const QString &name) {
        std::optional<bool> fresh;
        {
            QSqlDatabase session = openAs(name, "divivored_app", programPassword);
            QSqlQuery query(session);
            if (query.exec("call login('demo', null, null)") && query.next()
                && query.exec("call resume_session('" + query.value(1).toString() + "', null)")
                && query.exec("begin")
                && query.exec("select claim_write_key('" + lostKey + "', '" + QString(64, 'd') + "')")
                && query.next()) {
                const bool claimed = query.value(0).toBool();
                if (claimed ? query.exec("insert into districts (name) values ('Дальневосточный федеральный округ')")
                                  && query.exec("commit")
                            : query.exec("rollback"))
                    fresh = claimed;
            }
        }
        QSqlDatabase::removeDatabase(name);
        return fresh;
    };
    // Its answer lost two days ago: the workstation keeps the key and settles it with the same OK.
    QCOMPARE(addDistrict("lost"), std::optional<bool>(true));
    QVERIFY(superuserRun({"update write_keys set moment = clock_timestamp() - interval '2 days' where key = '"
                          + lostKey + "'"}));
    const QString stored = dump();
    // What a flood of writes left in the write keys (each a stored write's): older than the week the
    // claims keep, and another user's 20 oldest beyond the newest 280000 of the last day.
    const auto keys = [this](const QString &which) {
        return cluster({"psql", "-tAc", "select count(*) from write_keys where " + which}).output.trimmed();
    };
    QCOMPARE(cluster({"psql", "-c",
                      "insert into write_keys (key, user_id, moment, digest, wrote) select gen_random_uuid(), 1,"
                      " clock_timestamp() - interval '8 days', '\\x00', true from generate_series(1, 500);"
                      " insert into write_keys (key, user_id, moment, digest, wrote) select gen_random_uuid(), 2,"
                      " clock_timestamp() - i * interval '100 ms', '\\x00', true from generate_series(1, 280000) i;"
                      " insert into write_keys (key, user_id, moment, digest, wrote) select gen_random_uuid(), 2,"
                      " clock_timestamp() - interval '1 day', '\\x01', true from generate_series(1, 20)"})
                 .code,
             0);
    const QString week = "moment >= clock_timestamp() - interval '7 days' and user_id is distinct from 2";
    const QString recent = keys(week);
    QString token;
    {
        QSqlDatabase hostile = openAs("hostile", "divivored_app", programPassword);
        QVERIFY2(hostile.isOpen(), qPrintable(hostile.lastError().text()));
        // Opened before the plants, which keep later sessions out.
        QSqlDatabase flooder = openAs("flooder", "divivored_app", programPassword);
        QVERIFY2(flooder.isOpen(), qPrintable(flooder.lastError().text()));
        QSqlQuery query(hostile);
        QVERIFY(query.exec("call login('demo', null, null)") && query.next());
        token = query.value(1).toString();
        QVERIFY(!token.isEmpty());
        QVERIFY(query.exec("call resume_session('" + token + "', null)") && query.next() && !query.isNull(0));
        // Bill numbers the session drew and gave to nothing: a flood of two days ago, and one of today, which its
        // workstation may still ask about by its key.
        QVERIFY(superuserRun({"insert into drawn_bill_numbers (num, token, user_id, moment) select 900000 + i, d,"
                              " (select user_id from login_tokens where digest = d), clock_timestamp() - interval"
                              " '2 days' from generate_series(0, 300) i, digest('" + token + "', 'sha256') d;"
                              " update drawn_bill_numbers set moment = clock_timestamp() where num = 900000"}));
        QVERIFY(query.exec("alter role current_user set random_page_cost = 1e9"));
        QVERIFY(query.exec("alter role current_user set local_preload_libraries = 'divivored_planted'"));
        // A listener that never reads (it stays in its transaction) keeps every notification on the
        // server's disk: 20 MB of them, sent by another session of the login.
        QVERIFY(query.exec("listen flood"));
        QVERIFY(query.exec("begin isolation level repeatable read"));
        QVERIFY(query.exec("select count(*) from ph_person"));
        QVERIFY(planted().contains("random_page_cost"));
        {
            // NOTIFY is a command, not the revoked pg_notify().
            QSqlQuery notify(flooder);
            QVERIFY2(notify.exec("do $$ begin for i in 1..2500 loop"
                                 " execute format('notify flood, %L', repeat(md5(i::text), 249));"
                                 " end loop; end $$"),
                     qPrintable(notify.lastError().text()));
        }
        flooder.close();
        const auto queueFiles = [this] {
            return superuserValue("select sum((pg_stat_file('pg_notify/' || f)).size) from pg_ls_dir('pg_notify') f")
                .toLongLong();
        };
        QVERIFY2(queueFiles() > 15'000'000, qPrintable(QString::number(queueFiles())));

        const Run recovered = office({"recover"});
        QVERIFY2(recovered.code == 0, qPrintable(recovered.output));
        QVERIFY2(recovered.output.contains("planted on the login: random_page_cost=1e9"), qPrintable(recovered.output));
        QVERIFY2(recovered.output.contains("shut the login divivored_app out and ended its processes") && !recovered.output.contains("restarting"),
                 qPrintable(recovered.output));
        QVERIFY2(recovered.output.contains("revoked the login tokens"), qPrintable(recovered.output));
        QVERIFY2(recovered.output.contains("the notification queue was 0.2% full"), qPrintable(recovered.output));
        QVERIFY2(queueFiles() < 1'000'000, qPrintable(QString::number(queueFiles())));
        QVERIFY2(recovered.output.contains("cleared 520 write keys older than a week or beyond a user's newest "
                                           "280000 (most: 500 of user 1"),
                 qPrintable(recovered.output));
        QVERIFY2(recovered.output.contains("the bill numbers drawn: cleared 300 draws of ended sessions"),
                 qPrintable(recovered.output));
        QVERIFY(!query.exec("select 1"));
    }
    QCOMPARE(keys("moment < clock_timestamp() - interval '7 days'"), QString("0"));
    QCOMPARE(keys("user_id = 2"), QString("280000"));
    QCOMPARE(keys("user_id = 2 and digest = '\\x01'"), QString("0"));
    QCOMPARE(keys(week), recent);
    QCOMPARE(superuserValue("select string_agg(num::text, ',') from drawn_bill_numbers where num >= 900000"),
             QString("900000"));
    QVERIFY(superuserRun({"delete from drawn_bill_numbers where num >= 900000"}));
    QVERIFY(superuserRun({"delete from write_keys where user_id = 2"}));
    // The same OK after the recovery finds the district stored and stores nothing again.
    QCOMPARE(addDistrict("settled"), std::optional<bool>(false));
    QCOMPARE(superuserValue("select count(*) from districts where name = 'Дальневосточный федеральный округ'"),
             QString("1"));
    QSqlDatabase::removeDatabase("hostile");
    QSqlDatabase::removeDatabase("flooder");
    // The token taken before the recovery restores nobody.
    {
        QSqlDatabase again = openAs("again", "divivored_app", programPassword);
        QVERIFY2(again.isOpen(), qPrintable(again.lastError().text()));
        QSqlQuery query(again);
        QVERIFY(query.exec("call resume_session('" + token + "', null)") && query.next());
        QVERIFY(query.isNull(0));
        QVERIFY(query.exec("select logged_user_id()") && query.next() && query.isNull(0));
    }
    QSqlDatabase::removeDatabase("again");
    QVERIFY(!planted().contains("random_page_cost"));
    QVERIFY(!planted().contains("local_preload_libraries"));
    QVERIFY(planted().contains("temp_file_limit"));

    // The lock table spent (as the login could before its advisory locks were taken from it): nobody
    // gets in, the superuser neither, until the server restarts.
    {
        QSqlDatabase holder = openAs("holder", "postgres", superuserPassword);
        QVERIFY2(holder.isOpen(), qPrintable(holder.lastError().text()));
        QSqlQuery spend(holder);
        QVERIFY2(spend.exec("do $$ begin for i in 1..10000000 loop perform pg_advisory_lock(i); end loop;"
                            " exception when out_of_memory then null; end $$"),
                 qPrintable(spend.lastError().text()));
        QVERIFY(cluster({"psql", "-tAc", "select 1"}).code != 0);

        const Run recovered = office({"recover"});
        QVERIFY2(recovered.code == 0, qPrintable(recovered.output));
        QVERIFY2(recovered.output.contains("restarting"), qPrintable(recovered.output));
        QVERIFY(!spend.exec("select 1"));
    }
    QSqlDatabase::removeDatabase("holder");
    QCOMPARE(dump(), stored);

    MessageRecorder boxes;
    Workstation workstation(officeSettings(address, officePort, authorityFile));
    QCOMPARE(start(workstation), 3);
    QCOMPARE(boxes.count(), 0);
}

// A registrar's inserts that the server refuses at their last row drew thousands of the persons' ids,
// after a person the registrar added and removed; and the retired ids, which the login could once
// write (older scripts granted it), hold what it planted there (the last id an integer holds, a block
// just past the sequence) and lack the removed person's. The recovery puts that one back, as the
// server's journal names it, clears the planted ones, sets the ids back after the removed person's,
// says so, and leaves the login the rights of a new database.
void TestOfficeServer::recoverySetsAFloodsIdsBack()
{
    qint64 removed = 0;
    {
        QSqlDatabase hostile = QSqlDatabase::addDatabase("QPSQL", "flood");
        hostile.setHostName(address);
        hostile.setPort(officePort);
        hostile.setDatabaseName("divivored");
        hostile.setUserName("divivored_app");
        hostile.setPassword(programPassword);
        hostile.setConnectOptions(QString("sslmode=verify-full;sslrootcert=%1;connect_timeout=5").arg(authorityFile));
        QVERIFY2(hostile.open(), qPrintable(hostile.lastError().text()));
        QSqlQuery query(hostile);
        QVERIFY(query.exec("call login('demo', null, null)"));
        QVERIFY(query.exec("insert into ph_person (surname) values ('Удалённов') returning id") && query.next());
        removed = query.value(0).toLongLong();
        QVERIFY(query.exec(QString("delete from ph_person where id = %1").arg(removed)));
        for (int i = 0; i < 3; ++i)
            QVERIFY(!query.exec("insert into ph_person (surname, bill_num) select 'Поток', case when g = 2000 then 777777"
                                " else 0 end from generate_series(1, 2000) g"));
    }
    QSqlDatabase::removeDatabase("flood");
    const qint64 drawn = removed + 6000;
    QCOMPARE(superuserValue("select last_value from ph_person_id_seq").toLongLong(), drawn);
    QVERIFY(superuserRun(
        {QString("delete from retired_ids where relation = 'ph_person'::regclass and id = %1").arg(removed),
         QString("insert into retired_ids select 'ph_person', g from generate_series(%1, %2) g")
             .arg(drawn + 1)
             .arg(drawn + 1000),
         "insert into retired_ids values ('ph_person', 2147483600)"}));
    QVERIFY(grantAsOlderScriptsDid());

    const Run recovered = office({"recover"});
    QVERIFY2(recovered.code == 0, qPrintable(recovered.output));
    const QString beyond = rightsBeyondANewDatabases();
    QVERIFY2(beyond.isEmpty(), qPrintable(beyond));
    for (const QString &said :
         {QString("divivored: the ids of ph_person: 1 that the server's journal names and no row has retired again"),
          QString("divivored: the ids of ph_person: cleared 1001 retired ids beyond its last drawn id, %1, that the"
                  " server's journal does not name")
              .arg(drawn),
          QString("divivored: the ids of ph_person stood at %1 and go on after %2").arg(drawn).arg(removed)})
        QVERIFY2(recovered.output.contains(said), qPrintable(recovered.output));
    QCOMPARE(superuserValue("select last_value from ph_person_id_seq").toLongLong(), removed);
    QCOMPARE(superuserValue(QString("select count(*) filter (where id = %1) || ' ' || count(*) filter (where id > %2)"
                                    " from retired_ids where relation = 'ph_person'::regclass")
                                .arg(removed)
                                .arg(drawn)),
             QString("1 0"));
}

// A leaked password of the program's login: its rotation ends every session that opened with it, the ones in
// a transaction too, at once, and tells the workstations' new password.
void TestOfficeServer::rotationEndsTheOldPasswordsSessions()
{
    const QString old = programPassword;
    {
        QSqlDatabase held = programSession("held", address, old);
        QVERIFY2(held.isOpen(), qPrintable(held.lastError().text()));
        QSqlQuery query(held);
        QVERIFY(query.exec("begin"));
        QVERIFY(query.exec("select count(*) from ph_person"));

        const Run rotated = office({"rotate-password"});
        QVERIFY2(rotated.code == 0, qPrintable(rotated.output));
        programPassword = office({"program-password"}).output.trimmed();
        QVERIFY(!programPassword.isEmpty() && programPassword != old);
        QVERIFY2(rotated.output.contains("  password     " + programPassword + "\n"), qPrintable(rotated.output));
        QVERIFY2(rotated.output.contains("Velm.ini"), qPrintable(rotated.output));
        QVERIFY(!query.exec("select count(*) from ph_person"));
    }
    QSqlDatabase::removeDatabase("held");
    {
        const QSqlDatabase again = programSession("again", address, old);
        QVERIFY(!again.isOpen());
        QVERIFY2(again.lastError().text().contains("divivored_app"), qPrintable(again.lastError().text()));
    }
    QSqlDatabase::removeDatabase("again");
    {
        const QSqlDatabase renewed = programSession("renewed", address, programPassword);
        QVERIFY2(renewed.isOpen(), qPrintable(renewed.lastError().text()));
    }
    QSqlDatabase::removeDatabase("renewed");
}

void TestOfficeServer::holdersAreShutOut_data()
{
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QString>("command");
    for (const QString &command : {QString("rotate-password"), QString("recover")}) {
        QTest::newRow(qPrintable("changes it in a loop, " + command)) << "loop" << command;
        QTest::newRow(qPrintable("holds a login half way, " + command)) << "handshake" << command;
        QTest::newRow(qPrintable("runs what does not end when asked, " + command)) << "unending" << command;
    }
    for (const QString &command : {QString("rotate-password"), QString("recover"), QString("restore")}) {
        QTest::newRow(qPrintable("changes it in a transaction it keeps open, " + command)) << "alter role" << command;
        QTest::newRow(qPrintable("a draw's process stopped, " + command)) << "stopped draw" << command;
        QTest::newRow(qPrintable("a password check's process stopped, " + command)) << "stopped check" << command;
    }
    for (const QString &command : {QString("recover"), QString("restore"), QString("copy")})
        QTest::newRow(qPrintable("locks a table again and again, " + command)) << "table lock" << command;
    QTest::newRow("an administrator locks a table, copy") << "administrator's lock" << "copy";
    QTest::newRow("an administrator changes the role, rotate-password") << "administrator's role" << "rotate-password";
    QTest::newRow("changes it from sessions that come and go, prepare") << "churn" << "prepare";
    QTest::newRow("the copy's own process stopped, rotate-password") << "stopped copy" << "rotate-password";
}

// A holder of the login's password against the remedies (rotate-password, recover, restore) and the nightly copy
// (db/cluster dump --create): one that makes the password its own again and again on sessions it opens again
// (with the old password too, until a rotation has changed it: a recovery sets the old one back); one that holds a
// login half way (the server has read the password as it stood) and finishes it once that password is refused to
// new connections, then makes the password its own; one whose process of the login does not end when asked, which
// the remedy kills, the server starting every session again; one that changes the password in a transaction it
// keeps open, holding the role's row; one that locks a table and takes it again on a new session whenever it
// loses it. And a process of the server's own connections stopped in the middle of a draw (holding the counter
// and the user's turn) or of a password check, which the remedy continues so that it ends as asked. Afterwards
// the password db/office prints opens the login, and neither the holder's nor, after a rotation, the old one
// does; draws and logins work again. The copy ends the login's process that holds a table and is whole, and
// refuses, saying why, a table an administrator's session holds. A rotation that waits a minute for the login's
// role, which an administrator's session changes, gives up saying why and lets the login in as before. A holder
// that changes the login's role from sessions that come and go, each change short (a conflict at each try of
// the command's own change, no holder to end), keeps neither a prepare (its start sets the login up) nor a remedy.
// A copy whose own process of the server is stopped gives it up and says so, no copy taken; a rotation started
// behind it goes on.
void TestOfficeServer::holdersAreShutOut()
{
    QFETCH(QString, holder);
    QFETCH(QString, command);
    const QString known = programPassword;
    const QString own = QStringLiteral("the-holders-own");
    const QMap<QString, QString> server{
        {"host", address},
        {"port", QString::number(officePort)},
        {"options", QString("sslmode=verify-full;sslrootcert=%1;connect_timeout=5").arg(authorityFile)}};
    const auto opens = [this](const QString &password) {
        const bool open = programSession("tried", address, password).isOpen();
        QSqlDatabase::removeDatabase("tried");
        return open;
    };
    // The copy a restore goes back to, taken before any holder holds anything.
    QTemporaryDir backups(scratch.filePath("backups-XXXXXX"));
    QVERIFY(backups.isValid());
    const QString copy = backups.filePath("divivored-Mon.sql");
    if (command == "restore") {
        const Run night = cluster({"dump", "--create"});
        QCOMPARE(night.code, 0);
        QFile file(copy);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(night.output.toUtf8()), night.output.toUtf8().size());
    }
    // A step of the server's own connections stalls in a trigger, once, on the table it writes.
    const QString stalledTable = holder == "stopped draw" ? "drawn_receipt_numbers" : "login_failures";
    const QStringList unstalled{"set lock_timeout = '10s'", "set client_min_messages = warning",
                                "drop trigger if exists stall_once on " + stalledTable,
                                "drop function if exists stall_once()"};

    std::unique_ptr<PasswordTaker> taker;
    std::unique_ptr<RoleChurn> churn;
    std::unique_ptr<TableTaker> tableTaker;
    std::unique_ptr<WaitingCall> waiting;
    std::unique_ptr<Tracer> tracer;
    ScramLogin login(address, officePort, authorityFile);
    QSqlQuery held;
    qint64 holding = 0;
    qint64 stalled = 0;
    // The copy that a stopped process of its own holds up, and that process.
    QProcess copying;
    qint64 copyStopped = 0;
    const auto letGo = qScopeGuard([&] {
        for (const qint64 pid : {stalled, copyStopped}) {
            if (pid > 0) {
                ::kill(static_cast<pid_t>(pid), SIGCONT);
                ::kill(static_cast<pid_t>(pid), SIGTERM);
            }
        }
        copying.waitForFinished(60000);
        if (holder.startsWith("stopped"))
            superuserRun(unstalled);
        churn.reset();
        if (holder == "churn")
            superuserRun({"alter role divivored_app reset work_mem"});
        tracer.reset();
        held = QSqlQuery();
        QSqlDatabase::removeDatabase("holding");
        QSqlDatabase::removeDatabase("administrator");
    });
    if (holder == "loop") {
        taker = std::make_unique<PasswordTaker>(server, known,
                                                command == "rotate-password" ? QStringList{known, own} : QStringList{own});
        QVERIFY(taker->holds());
    } else if (holder == "handshake") {
        QVERIFY2(login.begin("divivored", "divivored_app", known), qPrintable(login.error()));
    } else if (holder == "unending" || holder == "alter role") {
        held = QSqlQuery(programSession("holding", address, known));
        QVERIFY(held.exec("select pg_backend_pid()") && held.next());
        holding = held.value(0).toLongLong();
        if (holder == "unending") {
            tracer = std::make_unique<Tracer>(static_cast<pid_t>(holding));
            QVERIFY(tracer->holds());
        } else {
            QVERIFY(held.exec("set idle_in_transaction_session_timeout = 0") && held.exec("begin")
                    && held.exec(QString("alter role divivored_app password '%1'").arg(own)));
        }
    } else if (holder == "table lock") {
        tableTaker = std::make_unique<TableTaker>(server, known);
        QVERIFY(tableTaker->holds());
    } else if (holder == "churn") {
        churn = std::make_unique<RoleChurn>(server, known);
        QVERIFY(churn->holds());
    } else if (holder.startsWith("administrator's") || holder == "stopped copy") {
        QSqlDatabase administrator = QSqlDatabase::addDatabase("QPSQL", "administrator");
        administrator.setHostName("127.0.0.1");
        administrator.setPort(officePort);
        administrator.setDatabaseName("divivored");
        administrator.setUserName("postgres");
        administrator.setPassword(superuserPassword);
        QVERIFY(administrator.open());
        held = QSqlQuery(administrator);
        QVERIFY(held.exec("select pg_backend_pid()") && held.next());
        holding = held.value(0).toLongLong();
        QVERIFY(held.exec("begin")
                && held.exec(holder == "administrator's role" ? "alter role divivored_app connection limit 30"
                                                               : "lock table regions in access exclusive mode"));
        if (holder == "stopped copy") {
            // The administrator's lock keeps the copy at its start, so that its process is there to stop; let go, the
            // process is granted the table and goes nowhere.
            launch(copying, "cluster", {"dump", "--create"});
            QVERIFY(copying.waitForStarted());
            QDeadlineTimer deadline(60000);
            while (copyStopped == 0 && !deadline.hasExpired()) {
                copyStopped = superuserValue("select pid from pg_stat_activity where application_name like"
                                             " 'divivored-bounded %' and wait_event_type = 'Lock'")
                                  .toLongLong();
                QThread::msleep(20);
            }
            QVERIFY(copyStopped > 0);
            QCOMPARE(::kill(static_cast<pid_t>(copyStopped), SIGSTOP), 0);
            QVERIFY(held.exec("rollback"));
        }
    } else {
        QVERIFY(superuserRun({"create function stall_once() returns trigger language plpgsql as $$ begin"
                              " if pg_try_advisory_xact_lock(7403999) then perform pg_sleep(600); end if;"
                              " return new; end $$",
                              "create trigger stall_once after insert on " + stalledTable
                                  + " for each row execute function stall_once()"}));
        const bool draw = holder == "stopped draw";
        waiting = std::make_unique<WaitingCall>(
            server, known,
            draw ? QStringList{"call login('demo', null, null)", "select get_new_receipt_number(gen_random_uuid())"}
                 : QStringList{"call login('not the password', null, null)"});
        QDeadlineTimer deadline(60000);
        while (stalled == 0 && !deadline.hasExpired()) {
            stalled = superuserValue(QString("select pid from pg_stat_activity where usename = '%1'"
                                             " and wait_event = 'PgSleep'")
                                         .arg(draw ? "divivored_draws" : "divivored_checks"))
                          .toLongLong();
            QThread::msleep(20);
        }
        QVERIFY(stalled > 0);
        QCOMPARE(::kill(static_cast<pid_t>(stalled), SIGSTOP), 0);
    }

    QProcess remedy;
    if (command == "copy")
        launch(remedy, "cluster", {"dump", "--create"});
    else if (command == "prepare")
        launch(remedy, "office", {"prepare", address});
    else
        launch(remedy, "office", command == "restore" ? QStringList{"restore", copy} : QStringList{command});
    QVERIFY(remedy.waitForStarted());
    if (holder == "handshake") {
        QDeadlineTimer deadline(60000);
        while (remedy.state() == QProcess::Running && opens(known) && !deadline.hasExpired())
            remedy.waitForFinished(20);
        if (login.finish())
            login.run(QString("alter role divivored_app password '%1'").arg(own));
    }
    QVERIFY(remedy.state() == QProcess::NotRunning || remedy.waitForFinished(600000));
    taker.reset();
    churn.reset();
    tableTaker.reset();
    const QString output = QString::fromUtf8(remedy.readAll());
    const bool refused = holder.startsWith("administrator's");
    QVERIFY2(remedy.exitStatus() == QProcess::NormalExit && (remedy.exitCode() == 0) != refused, qPrintable(output));
    QVERIFY2(output.contains(QString("(%1): killing them").arg(holding)) == (holder == "unending"), qPrintable(output));

    if (command != "copy")
        programPassword = office({"program-password"}).output.trimmed();
    if (refused && command != "copy") {
        QVERIFY2(output.contains(QString("held by process %1 of postgres").arg(holding))
                     && output.contains("rotate-password failed: the login divivored_app is let in again, its password"
                                        " and host rules as before"),
                 qPrintable(output));
        QVERIFY(held.exec("rollback"));
        QCOMPARE(programPassword, known);
        QVERIFY(opens(known));
        QCOMPARE(office({"status"}).code, 0);
        return;
    }
    if (holder == "alter role")
        QVERIFY(!held.exec("select 1"));
    if (holder == "table lock")
        QVERIFY2(command != "copy" || output.contains("of divivored_app has held the table regions for 5 seconds"),
                 qPrintable(output));
    if (copyStopped > 0) {
        QVERIFY(copying.state() == QProcess::NotRunning || copying.waitForFinished(600000));
        const QString copied = QString::fromUtf8(copying.readAll());
        QVERIFY2(copying.exitCode() != 0 && !copied.contains("-- PostgreSQL database dump complete")
                     && copied.contains(QString("its own process %1 of the server (").arg(copyStopped))
                     && copied.contains("has made no progress for 5 seconds (it is stopped), and this command waits for"
                                        " it: gave it up")
                     && copied.contains("no copy of divivored was taken"),
                 qPrintable(copied));
        QCOMPARE(superuserValue(QString("select count(*) from pg_stat_activity where pid = %1").arg(copyStopped)),
                 QString("0"));
        copyStopped = 0;
    }
    if (command == "copy") {
        QVERIFY2(output.contains("-- PostgreSQL database dump complete") != refused, qPrintable(output));
        QVERIFY2(!refused
                     || (output.contains(QString("gave up after waiting 60 seconds for the table regions, held by process"
                                                 " %1 of postgres")
                                             .arg(holding))
                         && output.contains("no copy of divivored was taken")),
                 qPrintable(output));
        return;
    }
    if (stalled > 0) {
        QCOMPARE(superuserValue(QString("select count(*) from pg_stat_activity where pid = %1").arg(stalled)),
                 QString("0"));
        QVERIFY2(output.contains(QString("process %1 (").arg(stalled)) && output.contains("is stopped: continued it"),
                 qPrintable(output));
        stalled = 0;
        QVERIFY(superuserRun(unstalled));
    }

    QVERIFY(opens(programPassword));
    QVERIFY(!opens(own));
    if (command == "rotate-password") {
        QVERIFY2(output.contains("  password     " + programPassword + "\n"), qPrintable(output));
        QVERIFY(!opens(known));
    } else {
        QCOMPARE(programPassword, known);
    }
    // Logins and draws go on: nothing stopped holds a user's turn or the counter.
    {
        QSqlQuery query(programSession("after", address, programPassword));
        QVERIFY2(query.exec("call login('demo', null, null)") && query.next() && !query.value(1).toString().isEmpty(),
                 qPrintable(query.lastError().text()));
        QVERIFY2(query.exec("select get_new_receipt_number(gen_random_uuid())") && query.next()
                     && query.value(0).toInt() > 0,
                 qPrintable(query.lastError().text()));
    }
    QSqlDatabase::removeDatabase("after");
}

void TestOfficeServer::commandsWaitForACommandAtWork_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("command");
    // What it tells of the server once the command at work has ended; none: the password, last.
    QTest::addColumn<QString>("told");
    QTest::newRow("db/office program-password") << "office" << "program-password" << QString();
    QTest::newRow("db/cluster program-password (./run's)") << "cluster" << "program-password" << QString();
    QTest::newRow("db/office status") << "office" << "status" << "the office's server: listens on";
    QTest::newRow("db/office recover") << "office" << "recover" << "the login divivored_app had";
}

// Neither the program's password nor the server's state is read while a command sets the server up (the suite
// holds its lock, as a rotation does until the new password stands): ./run, or the administrator, would get the
// password replaced, or be told a state the command then changes.
void TestOfficeServer::commandsWaitForACommandAtWork()
{
    QFETCH(QString, script);
    QFETCH(QString, command);
    QFETCH(QString, told);
    HeldLock rotation(checkout + "/.cluster/lock", LOCK_EX);
    QVERIFY(rotation.isHeld());
    QProcess reader;
    launch(reader, script, {command});
    QString said;
    QVERIFY2(says(reader, said, "waiting for another command on"), qPrintable(said));
    QVERIFY2(told.isEmpty() || !said.contains(told), qPrintable(said));
    rotation.release();
    QVERIFY(reader.waitForFinished(600000));
    said += QString::fromUtf8(reader.readAll());
    QVERIFY2(reader.exitCode() == 0, qPrintable(said));
    if (told.isEmpty())
        QVERIFY2(said.endsWith("\n" + programPassword + "\n"), qPrintable(said));
    else
        QVERIFY2(said.contains(told), qPrintable(said));
}

void TestOfficeServer::commandsOnAnotherPortRefuse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("stopped"); // the server stopped before
    for (const QStringList &arguments :
         {QStringList{"recover"}, QStringList{"rotate-password"}, QStringList{"restore", "divivored-Mon.sql"},
          QStringList{"status"}, QStringList{"release"}, QStringList{"prepare"}})
        QTest::newRow(qPrintable(arguments.first())) << arguments << false;
    QTest::newRow("recover, the server stopped") << QStringList{"recover"} << true;
}

// The administrator's slip: a command of db/office given another port than the office's server's (the variable
// forgotten or mistyped) refuses, naming both, and changes nothing: the server stays on its own port, running or
// stopped, for the workstations, the boot unit and the nightly copy. Recover restarts a server it cannot reach:
// never on the port given.
void TestOfficeServer::commandsOnAnotherPortRefuse()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, stopped);
    const int other = portAfterTests(3);
    if (stopped)
        QCOMPARE(cluster({"stop"}).code, 0);
    const auto startAgain = qScopeGuard([this, stopped] {
        if (stopped)
            cluster({"start"});
    });
    QProcessEnvironment slip = environment();
    slip.insert("DIVIVORED_PGPORT", QString::number(other));
    const Run run = runProgram(checkout + "/db/office", arguments, slip);
    QVERIFY2(run.code == 1, qPrintable(run.output));
    const QString said = stopped ? QString("db/office: the cluster is set to port %1, not to %2: give DIVIVORED_PGPORT=%1")
                                 : QString("db/office: the cluster runs on port %1, not on %2: give DIVIVORED_PGPORT=%1");
    QVERIFY2(run.output.trimmed() == said.arg(officePort).arg(other), qPrintable(run.output));
    QCOMPARE(cluster({"status"}).code, stopped ? 3 : 0);
    const Run set = runProgram("runuser", {"-u", "postgres", "--", "/usr/lib/postgresql/15/bin/postgres", "-C", "port",
                                           "-D", checkout + "/.cluster/data"},
                               QProcessEnvironment::systemEnvironment());
    QCOMPARE(set.output.trimmed(), QString::number(officePort));
}

// Going back to a copy the nightly backup took (db/cluster dump --create): db/office restore. A database in
// the making grants everyone what a new one does (connecting, and every function, the one that sets a user's
// password included) until the copy's privileges come, at its end; the program's login is shut out all along,
// and lets in once the database is whole and recovered. The copy is read as it was when the restore began,
// though the backup, which had the server first, puts a new one under its name meanwhile; a backup begun
// during the restore waits for it, and copies the database whole. The copy here waits, before its
// privileges, for the suite to let it go on.
void TestOfficeServer::restoreKeepsTheLoginOutOfTheDatabaseInTheMaking()
{
    QTemporaryDir backups(scratch.filePath("backups-XXXXXX"));
    QVERIFY(backups.isValid());
    makeFolderOpen(backups.path());
    // Where the server's process tells that it waits and is told to go on.
    const QString cues = backups.filePath("cues");
    QVERIFY(QDir().mkpath(cues));
    QCOMPARE(::chmod(QFile::encodeName(cues).constData(), 0777), 0);
    const QString copy = backups.filePath("divivored-Mon.sql");
    const auto write = [](const QString &path, const QString &text) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
    };

    const auto fromTheCopy = [this] {
        return superuserValue("select count(*) from ph_person where surname = 'Из-копии'");
    };
    QVERIFY(superuserRun({"insert into ph_person (surname) values ('Из-копии')"}));
    const Run night = cluster({"dump", "--create"});
    QCOMPARE(night.code, 0);
    const int privileges = night.output.indexOf(QRegularExpression("^-- Name: [^\n]*; Type: ACL;",
                                                                    QRegularExpression::MultilineOption));
    QVERIFY(privileges > 0);
    QString paused = night.output;
    paused.insert(privileges, QString("COPY (SELECT 1) TO '%1/loading';\n"
                                      "DO $$ BEGIN WHILE pg_stat_file('%1/go-on', true) IS NULL LOOP"
                                      " PERFORM pg_sleep(0.02); END LOOP; END $$;\n")
                                  .arg(cues));
    QVERIFY(write(copy, paused));
    QVERIFY(superuserRun({"delete from ph_person where surname = 'Из-копии'"}));
    const Run present = cluster({"dump", "--create"});
    QCOMPARE(present.code, 0);
    QVERIFY(write(copy + ".new", present.output));

    // A session of the login holding a lock, which the restore tells and ends.
    QSqlDatabase holding = programSession("holding", address, programPassword);
    QSqlQuery holder(holding);
    QVERIFY(holder.exec("begin") && holder.exec("select count(*) from ph_person"));
    // A backup at work when the restore begins: the restore waits, and the backup puts its copy in place.
    HeldLock backup(checkout + "/.cluster/lock", LOCK_SH);
    QVERIFY(backup.isHeld());
    QProcess restore;
    launch(restore, "office", {"restore", copy});
    // A check that fails leaves no restore waiting for the suite.
    const auto goOn = qScopeGuard([&] {
        write(cues + "/go-on", QString());
        restore.waitForFinished(600000);
    });
    QString said;
    QVERIFY2(says(restore, said, "waiting for another command on"), qPrintable(said));
    QCOMPARE(::rename(QFile::encodeName(copy + ".new").constData(), QFile::encodeName(copy).constData()), 0);
    backup.release();

    QDeadlineTimer deadline(300000);
    while (!QFile::exists(cues + "/loading") && restore.state() == QProcess::Running && !deadline.hasExpired())
        restore.waitForFinished(20);
    said += QString::fromUtf8(restore.readAll());
    QVERIFY2(QFile::exists(cues + "/loading"), qPrintable(said));
    {
        QSqlDatabase client = programSession("during", address, programPassword);
        QSqlQuery query(client);
        QVERIFY2(!client.isOpen() || !query.exec("select store_password(1, 'x')"),
                 "a client of the login set the administrator's password in the database in the making");
        QVERIFY(!client.isOpen());
        QVERIFY2(client.lastError().text().contains("divivored_app"), qPrintable(client.lastError().text()));
    }
    QSqlDatabase::removeDatabase("during");
    QProcess nightly;
    nightly.setProcessEnvironment(environment());
    nightly.start(checkout + "/db/cluster", {"dump", "--create"});
    QString waited;
    nightly.setReadChannel(QProcess::StandardError);
    QVERIFY2(says(nightly, waited, "waiting for another command on"), qPrintable(waited));

    QVERIFY(write(cues + "/go-on", QString()));
    QVERIFY(restore.waitForFinished(600000));
    said += QString::fromUtf8(restore.readAll());
    QVERIFY2(restore.exitStatus() == QProcess::NormalExit && restore.exitCode() == 0, qPrintable(said));
    QVERIFY2(said.contains("kept the present state in " + backups.path() + "/divivored-before-restore-"),
             qPrintable(said));
    QVERIFY2(said.contains(QRegularExpression("had [1-9][0-9]* sessions holding [1-9][0-9]* locks"))
                 && said.contains(QRegularExpression("ended its processes \\([1-9][0-9]*\\)")),
             qPrintable(said));
    QVERIFY(!holder.exec("select 1"));
    QCOMPARE(fromTheCopy(), QString("1"));
    QVERIFY(nightly.waitForFinished(600000));
    QCOMPARE(nightly.exitCode(), 0);
    const QString whole = QString::fromUtf8(nightly.readAllStandardOutput());
    QVERIFY(whole.contains("Из-копии"));
    QVERIFY(whole.contains("REVOKE ALL ON FUNCTION public.store_password("));

    const QString beyond = rightsBeyondANewDatabases();
    QVERIFY2(beyond.isEmpty(), qPrintable(beyond));
    {
        QSqlDatabase client = programSession("after", address, programPassword);
        QVERIFY2(client.isOpen(), qPrintable(client.lastError().text()));
        QSqlQuery query(client);
        QVERIFY(!query.exec("select store_password(1, 'x')"));
    }
    QSqlDatabase::removeDatabase("after");
}

// An existing server of this machine, reached as its superuser over its socket, which already
// admits everyone with md5 from anywhere and has a certificate of its own: the program's login gets
// TLS with scram all the same, with that certificate.
// A restore that did not end well (a copy that fails to load) leaves the database in the making: the login stays
// shut out of it, recover says why and keeps it out, status tells it (exit 4), and a restore of the state kept
// before it lets the login in again.
void TestOfficeServer::failedRestoreKeepsTheLoginOut()
{
    QTemporaryDir backups(scratch.filePath("backups-XXXXXX"));
    QVERIFY(backups.isValid());
    makeFolderOpen(backups.path());
    const Run night = cluster({"dump", "--create"});
    QCOMPARE(night.code, 0);
    QString broken = night.output;
    const int data = broken.indexOf("\n-- Data for Name: ");
    QVERIFY(data > 0);
    broken.insert(data, "\nSELECT 1 / 0;\n");
    const QString copy = backups.filePath("divivored-Tue.sql");
    {
        QFile file(copy);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(broken.toUtf8()), broken.toUtf8().size());
    }

    const Run restored = office({"restore", copy});
    QVERIFY2(restored.code != 0 && restored.output.contains("stays shut out until a restore ends well"),
             qPrintable(restored.output));
    const QRegularExpressionMatch kept = QRegularExpression("kept the present state in (\\S+\\.sql)").match(restored.output);
    QVERIFY2(kept.hasMatch(), qPrintable(restored.output));
    QVERIFY(!programSession("shut", address, programPassword).isOpen());
    QSqlDatabase::removeDatabase("shut");

    const Run recovered = office({"recover"});
    QVERIFY2(recovered.code != 0 && recovered.output.contains("did not end well")
                 && recovered.output.contains("db/office restore " + kept.captured(1)),
             qPrintable(recovered.output));
    const Run status = office({"status"});
    QVERIFY2(status.code == 4 && status.output.contains("the database is not whole")
                 && status.output.contains("db/office restore " + kept.captured(1)),
             qPrintable(status.output));
    QVERIFY(!programSession("shut", address, programPassword).isOpen());
    QSqlDatabase::removeDatabase("shut");

    const Run back = office({"restore", kept.captured(1)});
    QVERIFY2(back.code == 0, qPrintable(back.output));
    QVERIFY(programSession("back", address, programPassword).isOpen());
    QSqlDatabase::removeDatabase("back");
    QCOMPARE(office({"status"}).code, 0);
}

void TestOfficeServer::existingServerIsPrepared()
{
    // The server: a cluster of its own, run by postgres, listening on this machine's address.
    existing = scratch.filePath("existing");
    QVERIFY(QDir().mkpath(existing));
    const QProcessEnvironment plain = QProcessEnvironment::systemEnvironment();
    QCOMPARE(runProgram("chown", {"postgres:postgres", existing}, plain).code, 0);
    const int port = portAfterTests(3);
    const QString bin = "/usr/lib/postgresql/15/bin/";
    const auto asPostgres = [&](const QString &command) {
        return runProgram("runuser", {"-u", "postgres", "--", "/bin/sh", "-c", "cd \"$0\" && " + command, existing},
                          plain);
    };
    Run made = asPostgres(bin + "initdb -D data -U postgres -E UTF8 --locale=C.UTF-8 --auth-local=peer "
                                "--auth-host=md5 --no-sync >/dev/null");
    QVERIFY2(made.code == 0, qPrintable(made.output));
    made = asPostgres(QString("printf '%s\\n' \"listen_addresses = '127.0.0.1,%1'\" \"port = %2\" "
                              "\"unix_socket_directories = '%3'\" \"fsync = off\" >> data/postgresql.conf && "
                              "echo 'host all all 0.0.0.0/0 md5' >> data/pg_hba.conf && %4pg_ctl -D data -l log -w start")
                          .arg(address)
                          .arg(port)
                          .arg(existing, bin));
    QVERIFY2(made.code == 0, qPrintable(made.output));
    existingStarted = true;

    // Without TLS, it is refused to a workstation that verifies its server.
    {
        MessageRecorder boxes;
        Workstation workstation(officeSettings(address, port, otherAuthority->certificateFile()));
        QCOMPARE(start(workstation), 0);
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.lastText().startsWith(connectionFailure + "сервер БД не поддерживает защищённое"),
                 qPrintable(boxes.lastText()));
        QVERIFY(boxes.lastText().contains(notSent));
    }

    // Its administrator turns TLS on with a certificate of the institution's own authority: db/office
    // keeps it unless it is given, and then the workstations trust that authority.
    TestAuthority institution("The institution's authority");
    QVERIFY(institution.isValid());
    const TestAuthority::Issued issued = institution.issue({address, "127.0.0.1"});
    QVERIFY(!issued.certificateFile.isEmpty());
    for (const auto &[from, to] : {std::pair(issued.certificateFile, QString("server.crt")),
                                   std::pair(issued.keyFile, QString("server.key"))}) {
        QVERIFY(QFile::copy(from, existing + "/" + to));
        QCOMPARE(runProgram("chown", {"postgres:postgres", existing + "/" + to}, plain).code, 0);
        QFile::setPermissions(existing + "/" + to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    made = asPostgres(QString("%1psql -X -q -h \"$0\" -p %2 -U postgres -d postgres -v ON_ERROR_STOP=1 "
                              "-c \"alter system set ssl_cert_file = '$0/server.crt'\" "
                              "-c \"alter system set ssl_key_file = '$0/server.key'\" "
                              "-c \"alter system set ssl = on\" -c \"select pg_reload_conf()\"")
                          .arg(bin)
                          .arg(port));
    QVERIFY2(made.code == 0, qPrintable(made.output));

    const QString server = QString("%1:%2").arg(existing).arg(port);
    const Run unasked = office({"prepare", address, "--server", server, "--demo"});
    QVERIFY2(unasked.code != 0 && unasked.output.contains("already speaks TLS with " + existing + "/server.crt"),
             qPrintable(unasked.output));
    const Run prepared = office({"prepare", address, "--server", server, "--demo", "--certificate",
                                 issued.certificateFile, "--key", issued.keyFile, "--authority",
                                 institution.certificateFile()});
    QVERIFY2(prepared.code == 0, qPrintable(prepared.output));
    QVERIFY2(prepared.output.contains(QString("address      %1:%2").arg(address).arg(port)), qPrintable(prepared.output));
    const Run authority = office({"authority", "--server", server});
    QFile institutionFile(institution.certificateFile());
    QVERIFY(institutionFile.open(QIODevice::ReadOnly));
    QCOMPARE(authority.output.toLatin1(), institutionFile.readAll());
    const QString password = office({"program-password", "--server", server}).output.trimmed();
    QVERIFY(!password.isEmpty());
    QVERIFY(password != programPassword);

    MessageRecorder boxes;
    QMap<QString, QString> settings = officeSettings(address, port, institution.certificateFile());
    settings.insert("password", password);
    Workstation workstation(settings);
    QCOMPARE(start(workstation), 3);
    QCOMPARE(boxes.count(), 0);
    Person person;
    person.setSurname("Существующая");
    QVERIFY(Persons::instance()->create(person));
    QSqlQuery tls(SQLDriver::getDB());
    QVERIFY(tls.exec("select ssl from pg_stat_ssl where pid = pg_backend_pid()") && tls.next());
    QVERIFY(tls.value(0).toBool());

    // Its md5 line for everyone does not reach the program's login.
    {
        QSqlDatabase md5 = QSqlDatabase::addDatabase("QPSQL", "md5");
        md5.setHostName(address);
        md5.setPort(port);
        md5.setDatabaseName("divivored");
        md5.setUserName("divivored_app");
        md5.setPassword(password);
        md5.setConnectOptions("sslmode=disable;connect_timeout=5");
        QVERIFY(!md5.open());
        QVERIFY2(rejectedByHba(md5.lastError().text()), qPrintable(md5.lastError().text()));
    }
    QSqlDatabase::removeDatabase("md5");

    // Again: nothing changes.
    const Run again = office({"prepare", address, "--server", server, "--demo"});
    QVERIFY2(again.code == 0, qPrintable(again.output));
    QCOMPARE(office({"authority", "--server", server}).output, authority.output);
    QCOMPARE(start(workstation), 3);
    QVERIFY(Persons::instance()->byId(person.getId(), false).has_value());
}

QTEST_MAIN(TestOfficeServer)
#include "tst_officeserver.moc"
