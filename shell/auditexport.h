#pragma once

#include <QString>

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
    // succeeded; false after a failure, which has been shown.
    bool write(const QString &path) const;

    // The regular expression that finds the text literally.
    static QString regexLiteral(const QString &text);

private:
    bool compose(QString &text) const;
    bool personName(QString &name) const;
    bool appendBlock(QString &text, const QString &location, const QString &pattern) const;

    int personId;
};
