#pragma once

#include "platform/legacytextfile.h"

#include <QString>

#include <optional>

class QByteArray;

// One person's audit trail as a text file for the office: the journal lines
// of the person's own row, then of the person's payments, then of the stays,
// each block followed by an empty line but the last. The file is Windows-1251
// with CR LF line ends.
class AuditExport
{
public:
    explicit AuditExport(int personId);

    // Writes the file, replacing an existing one only when everything
    // succeeded; false after a failure, which has been shown. A journal text
    // that Windows-1251 cannot hold refuses the whole file, naming the entry.
    bool write(const QString &path) const;

    // The regular expression that finds the text literally.
    static QString regexLiteral(const QString &text);

private:
    using Refusal = std::optional<LegacyTextFile::Refusal>;

    bool compose(QString &text, Refusal &refusal) const;
    bool personName(QString &name) const;
    bool appendBlock(QString &text, const QString &location, const QString &pattern, Refusal &refusal) const;

    int personId;
};
