#pragma once

#include <QString>
#include <QTextCharFormat>

class QTextCursor;

// The signatories of a settlement sheet: one row per user the statement
// returns (column 0 the full name, column 1 the position), each position, a
// line to sign on and the name, and one empty row after the last.
class SignatureTable
{
public:
    SignatureTable() = delete;

    static void insert(QTextCursor &cursor, const QString &statement, const QTextCharFormat &format,
                       Qt::Alignment alignment);
};
