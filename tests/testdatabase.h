#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariantMap>

// Each suite works in a fresh database cloned from the template that holds the
// schema and the seeds, on the private cluster that the scripts start.
namespace TestDatabase {

// Creates the suite's database (named after the test program unless a name is
// given), connects the program's connection to it, points the settings stores
// at a temporary folder and pins nothing else. Fails the test on error.
bool open(const QString &name = QString());

// Connection parameters of the private cluster, as the scripts export them.
QString address();
QString user();
QString password();
QString databaseName();

// Opens another connection, under the given name, to the suite's database
// (for work from a second session, as another workstation would).
bool openSecondConnection(const QString &connectionName);

// Runs a statement of the test's own on the program's connection, bypassing
// the SQL error box; a failure is printed. The query stands before its first row.
QSqlQuery run(const QString &statement, const QVariantMap &bindings = {});

// Runs a statement that changes the schema (tables, triggers, functions,
// renames that force failures) as the owner of the objects, unprepared, so
// fixtures never need more than the program's own rights elsewhere.
bool runAsOwner(const QString &statement);

// The first column of the statement's first row, or an invalid value.
QVariant value(const QString &statement, const QVariantMap &bindings = {});

} // namespace TestDatabase
