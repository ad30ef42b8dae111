#pragma once

#include <QString>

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

} // namespace TestDatabase
