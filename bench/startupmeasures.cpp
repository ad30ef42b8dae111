// The program's start as a person meets it: the connection opened, the login
// with a password, the main window built and shown with every window it builds,
// and the persons list of the largest legal unit filled in it. The user has
// every right and works in that unit; no update server is asked. Each run times
// its steps; each step is a measure of its own, and the list's step is set
// against the server's own time for the list's statement.

#include "benchuser.h"
#include "measure.h"
#include "sample.h"

#include "card/personswidget.h"
#include "data/organizationinfo.h"
#include "data/sqldriver.h"
#include "login/loginstatemanager.h"
#include "platform/settings.h"
#include "records/persons.h"
#include "shell/mainwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSettings>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

using Bench::Sample;

std::unique_ptr<BenchUser> user;
std::unique_ptr<MainWindow> window;

// The moments of one start-up, in ms from its beginning.
struct Steps
{
    double connected = 0;
    double loggedIn = 0;
    double onScreen = 0;
    // The first legal unit announced, on which the persons list reads its rows.
    std::optional<double> announced;
    double filled = 0;
};

Steps steps;

// The settings stores of a fresh workstation, with the update check off as ./run sets it.
bool useOwnSettings()
{
    static QTemporaryDir folder;
    if (!folder.isValid())
        return false;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    Settings::open(Settings::Store::DiviVored)->setValue(QStringLiteral("updateUrl"), QString());
    return true;
}

QStringList everyNode()
{
    QStringList nodes;
    QSqlQuery query(QStringLiteral("select node from permission_nodes"));
    while (query.next())
        nodes << query.value(0).toString();
    return nodes;
}

bool prepare()
{
    if (!Bench::loadSample() || !useOwnSettings())
        return false;
    user = std::make_unique<BenchUser>(everyNode(), Sample::get().unit);
    return user->isLoggedIn();
}

double elapsed(const QElapsedTimer &clock)
{
    return clock.nsecsElapsed() / 1e6;
}

// Lets the program run until the persons list shows rows and has painted them
// (a minute at most).
void waitForPersons()
{
    const auto *persons = window->findChild<PersonsWidget *>();
    const auto *view = persons ? persons->findChild<QTableView *>(QStringLiteral("primaryTableView")) : nullptr;
    if (!view)
        return;
    const QAbstractItemModel *rows = view->model();
    if (rows->rowCount() == 0) {
        QEventLoop loop;
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        QObject::connect(rows, &QAbstractItemModel::modelReset, &loop, [&loop, rows] {
            if (rows->rowCount() > 0)
                loop.quit();
        });
        loop.exec();
    }
    QApplication::processEvents();
}

void startUp()
{
    QElapsedTimer clock;
    clock.start();
    steps = Steps();
    SQLDriver::reconnect();
    steps.connected = elapsed(clock);
    LoginStateManager::instance()->login(user->password());
    steps.loggedIn = elapsed(clock);
    const QMetaObject::Connection announcement =
        QObject::connect(LoginStateManager::instance(), &LoginStateManager::orgChanged, [&clock] {
            if (!steps.announced)
                steps.announced = elapsed(clock);
        });
    window = std::make_unique<MainWindow>();
    window->showMaximized();
    QApplication::processEvents();
    steps.onScreen = elapsed(clock);
    QObject::disconnect(announcement);
    waitForPersons();
    steps.filled = elapsed(clock);
}

// The list the main window opens: the legal unit's persons of the current year.
QString listStatement()
{
    return Bench::withValues(Persons::listStatement(Persons::ListScope::Year),
                             {{QStringLiteral(":id"), Sample::get().unit},
                              {QStringLiteral(":year"), Sample::get().today.year()}});
}

QString loginStatement()
{
    return Bench::each({Bench::withValues(QStringLiteral("call login(:password, null, null)"),
                                          {{QStringLiteral(":password"), user->password()}}),
                        Bench::withValues(QStringLiteral("select * from users where id = :id"),
                                          {{QStringLiteral(":id"), user->userId()}})});
}

Bench::Measure step(const QString &name, const std::function<double()> &figure, const Bench::Goal &goal,
                    const std::function<QString(int)> &server = {})
{
    Bench::Measure measure{QStringLiteral("start-up: ") + name, prepare, [](int) { startUp(); }, server, true, goal,
                           [] { user.reset(); },
                           // A process starts without a legal unit; the login does not choose one.
                           [](int) { LoginStateManager::instance()->setOrganizationInfo(OrganizationInfo()); },
                           [](int) {
                               window.reset();
                               QApplication::processEvents();
                           }};
    measure.figure = [figure](int) { return figure(); };
    return measure;
}

const Bench::Registrar connecting(step(QStringLiteral("connect"), [] { return steps.connected; }, {}));

const Bench::Registrar logIn(step(
    QStringLiteral("log in"), [] { return steps.loggedIn - steps.connected; }, {},
    [](int) { return loginStatement(); }));

// From the password's Return, the connection included.
const Bench::Registrar onScreen(step(QStringLiteral("main window on screen"), [] { return steps.onScreen; },
                                     {1000, 0, 0}));

// From the unit's announcement, on which the list reads, to its rows painted.
const Bench::Registrar filled(step(
    QStringLiteral("persons list filled"), [] { return steps.filled - steps.announced.value_or(steps.loggedIn); },
    {0, 0, 1.5}, [](int) { return listStatement(); }));

const Bench::Registrar whole(step(QStringLiteral("all, to the persons list filled"), [] { return steps.filled; },
                                  {}));

} // namespace
