#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantMap>

// Each suite works in a fresh database cloned from the template that holds the
// schema and the seeds, on the private cluster that the scripts start.
//
// Two logins reach it. The code under test connects as the program's own login
// (divivored_app), which may read and write rows and nothing more, so a right
// the program lacks fails a test. The owner (the cluster's superuser) works on
// a connection of the test support's own: anything that changes the schema
// (tables, triggers, functions, constraints, renames that force failures),
// sets a sequence, switches triggers off, or looks at or ends other sessions
// goes through runAsOwner or ownerConnection.
namespace TestDatabase {

// Creates the suite's database (named after the test program unless a name is
// given), opens the owner connection to it, connects the program's connection
// as the program's login, points the settings stores at a temporary folder and
// pins nothing else. Fails the test on error. The program has nobody logged
// in; the server knows the connection as the system user (actAsSystem).
bool open(const QString &name = QString());

// Another database beside the suite's, made from the template as the suite's
// is (anew, when a run before left one) and prepared alike; the program stays
// on the suite's. The owner's connection to it, named as the database, for the
// rows a suite puts there; an invalid one when it could not be made.
QSqlDatabase openOther(const QString &name);

// Has the server take the program's connection (and every connection opened
// later) for the reserved user 0, holding every right, so that a suite's own
// rows can be written whatever the program checks: until a suite logs a user
// in, or after it logged one in and wants to prepare rows beyond that user's
// rights. The program's own logged user stays as it is.
bool actAsSystem();

// The program's connection parameters on the private cluster: the address,
// the program's login and its password (DIVIVORED_PROGRAM_PASSWORD, else read
// from the cluster's folder through the owner's login), the suite's database.
QString address();
QString user();
QString password();
QString databaseName();

// Connects the program's connection anew to the suite's database at the
// address (the cluster's, or a relay's in the way), as its login, within the
// suites' own bound, two minutes, fit for a machine loaded far past its cores
// (the program's own is five seconds). A refusal (a wrong password, a missing
// database) fails at once. No box is shown: a failure is printed, with the
// reason. For a set-up or a clean-up that opens the connection again after a
// case cut or moved it.
bool connectProgram(const QString &serverAddress = address());

// The owner's login, as the scripts export it (DIVIVORED_PGUSER, DIVIVORED_PGPASSWORD).
QString ownerUser();
QString ownerPassword();

// Opens another connection of the program's login, under the given name, to
// the suite's database (for work from a second session, as another workstation
// would), for which the server takes the system user as logged in.
bool openSecondConnection(const QString &connectionName);

// Runs a statement of the test's own on the program's connection, bypassing
// the SQL error box; a failure is printed. The query stands before its first row.
// The server takes the statement for the system user's, with every right
// (actAsSystem), whoever the program has logged in; the program's own
// statements before and after it run for the logged user.
QSqlQuery run(const QString &statement, const QVariantMap &bindings = {});
// The same for a statement the server is to take for the logged user's, as
// it takes the program's own statements.
QSqlQuery runAsLoggedUser(const QString &statement, const QVariantMap &bindings = {});

// Runs a statement (or a script of several) as the owner of the objects,
// unprepared, on the owner connection; a failure is printed.
bool runAsOwner(const QString &statement);
// The same for one statement with bound values.
bool runAsOwner(const QString &statement, const QVariantMap &bindings);
// Runs one statement as the owner with a trigger of its table off: rows the
// server refuses, planted to show what the program does if they are there.
bool runAsOwnerPast(const QString &table, const QString &trigger, const QString &statement);
// The first column of the first row of a statement run as the owner, or an
// invalid value: for the rows only the server writes (users, rights, the
// journal's past), which the program's login may not.
QVariant ownerValue(const QString &statement, const QVariantMap &bindings = {});
// Binds every rate to every room, and puts a rate without dates in force from
// 2000 to 2099: the server stores a stay only at a rate its room has in force
// on the check-in. For fixtures whose stays are about something else.
bool offerEveryRate();

// Lends the program's login temporary tables in the suite's database (or takes
// them back), which the server refuses it: for suites that hide a table behind
// one of the program's session to make a statement fail.
bool lendTemporaryTables(bool lent = true);

// While it lives, the server takes the program's own statements for the
// system user's too: for rows a suite prepares through the program's
// repositories beyond the logged user's rights.
class SystemScope
{
public:
    SystemScope();
    ~SystemScope();
    SystemScope(const SystemScope &) = delete;
    SystemScope &operator=(const SystemScope &) = delete;
};

// The owner connection to the suite's database, for owner statements that bind
// values or read rows.
QSqlDatabase ownerConnection();

// Another connection of the owner's login to the suite's database, under the
// given name, not yet opened: for a thread of the suite's own, which cannot
// share the one above.
QSqlDatabase addOwnerConnection(const QString &connectionName);

// The first column of the statement's first row, or an invalid value.
QVariant value(const QString &statement, const QVariantMap &bindings = {});

} // namespace TestDatabase
