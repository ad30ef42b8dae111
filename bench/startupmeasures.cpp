// The program's start as a person meets it: the connection opened, the login
// with a password, and the main window built and shown with every window it
// builds, the persons list of the largest legal unit open in it. The user has
// every right and works in that unit; no update server is asked.

#include "benchuser.h"
#include "measure.h"
#include "sample.h"

#include "data/organizationinfo.h"
#include "data/sqldriver.h"
#include "login/loginstatemanager.h"
#include "platform/settings.h"
#include "shell/mainwindow.h"

#include <QApplication>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

namespace {

std::unique_ptr<BenchUser> user;
std::unique_ptr<MainWindow> window;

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

const Bench::Registrar startUp({QStringLiteral("start-up: connect, log in, main window"),
    [] {
        if (!Bench::loadSample() || !useOwnSettings())
            return false;
        user = std::make_unique<BenchUser>(everyNode(), Bench::Sample::get().unit);
        return user->isLoggedIn();
    },
    [](int) {
        SQLDriver::reconnect();
        LoginStateManager::instance()->login(user->password());
        window = std::make_unique<MainWindow>();
        window->showMaximized();
        QApplication::processEvents();
    },
    {}, true, {1000, 0, 0},
    [] { user.reset(); },
    // A process starts without a legal unit; the login does not choose one.
    [](int) { LoginStateManager::instance()->setOrganizationInfo(OrganizationInfo()); },
    [](int) {
        window.reset();
        QApplication::processEvents();
    }});

} // namespace
