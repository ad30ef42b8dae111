#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace Bench {

// Runs a command with the input on its standard input and returns what it
// wrote to its standard output and error, or nothing when it cannot start.
// The child is spawned without copying the benchmark's address space: after a
// fork, every page of the program's heap would fault once more on its next
// write, and the program's next timed run would pay for the psql run before it.
std::optional<QByteArray> runCommand(const QStringList &command, const QByteArray &input);

} // namespace Bench
