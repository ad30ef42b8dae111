#pragma once

#include "platform/legacytextfile.h"

#include <QString>
#include <QStringList>

class QByteArray;

// One person's audit trail as a text file for the office: the journal lines
// of the person's own row, then of the person's payments, then of the stays,
// under whatever name the person had, each block followed by an empty line but
// the last. The file is Windows-1251 with CR LF line ends.
class AuditExport
{
public:
    explicit AuditExport(int personId);

    // Writes the file, replacing an existing one only when everything
    // succeeded; false after a failure, which has been shown. An entry whose
    // text Windows-1251 cannot hold, or holds a line break, is left out, never
    // changed: the journal only grows, and one such entry would otherwise block
    // the file for good.
    bool write(const QString &path);
    // What the office is told once the file is written: success, and the
    // entries left out with why.
    QString outcome() const;

private:
    bool compose(QString &text);
    bool appendBlock(QString &text, const QString &location, const QString &pattern);

    int personId;
    QStringList leftOut;
};
