#pragma once

#include <QString>
#include <QTextCharFormat>

class QTextCursor;

// The signatories of a settlement sheet: one row per user the statement
// returns, each position, a line to sign on and the name, and one empty row
// after the last.
class SignatureTable
{
public:
    // The columns the statement returns, in its order.
    enum Column { FullName, Position };

    SignatureTable() = delete;

    static void insert(QTextCursor &cursor, const QString &statement, const QTextCharFormat &format,
                       Qt::Alignment alignment);
};
