#pragma once

#include <QString>

// Text files written for the office's other systems: Windows-1251 on every
// platform, no byte-order mark, lines ended as the caller writes them (CR LF).
// The file is replaced whole or not at all.
namespace LegacyTextFile {

// Writes the text; after a failure the "Ошибка" box names the file and the
// reason, and a file already at the path stays as it was. Text that
// Windows-1251 cannot hold is refused, never written as "?". Only a regular
// file is written, a new one or one replaced: a path that is a symbolic link,
// a folder, a device or a named pipe is refused before anything is written,
// the box naming which, and the file written never replaces what a link
// planted meanwhile points at, nor anything but a regular file or a link.
bool write(const QString &path, const QString &text);

// The "Ошибка" box for a file that could not be written.
void showFailure(const QString &path, const QString &reason);

// Why a value cannot stand in such a file: the characters Windows-1251 lacks,
// or, with separators refused (a field of a line that is not quoted), also
// ";" and line breaks. Empty when it can.
QString problemOf(const QString &value, bool separatorsRefused = false);

// A value an export cannot write: which field, of whom (in the genitive:
// "слушателя «Иванов Иван»"), and the problem problemOf gave.
struct Refusal
{
    QString field;
    QString owner;
    QString problem;
};

// The "Ошибка" box refusing an export before anything was written.
void showRefusal(const QString &path, const Refusal &refusal);

} // namespace LegacyTextFile
