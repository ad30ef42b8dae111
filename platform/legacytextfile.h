#pragma once

#include <QString>

// Text files written for the office's other systems: Windows-1251 on every
// platform, no byte-order mark, lines ended as the caller writes them (CR LF).
// The file is replaced whole or not at all.
namespace LegacyTextFile {

// Writes the text; after a failure the "Ошибка" box names the file and the
// reason, and a file already at the path stays as it was.
bool write(const QString &path, const QString &text);

// The "Ошибка" box for a file that could not be written.
void showFailure(const QString &path, const QString &reason);

} // namespace LegacyTextFile
