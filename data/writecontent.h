#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// What one write stores, as its key names it (WriteKey): the action and the
// values the user confirmed. Its digest goes to the server with the key, and
// the same key sent again with another digest is refused there, never answered
// "already stored". The values the user knows by a label are what the box
// shows when the stored write and the input typed since differ.
class WriteContent
{
public:
    explicit WriteContent(const QString &action);
    // The write of a row: a new one's (`added`, the id none) or, for an id the
    // server gave, an edit of that row (`edited`, the id among the values).
    static WriteContent ofRow(int id, const QString &added, const QString &edited);

    // A value the write stores, under the label the user knows it by; shown as
    // `shown` where the value is an id (a pay type's name for its id).
    WriteContent &field(const QString &label, const QVariant &value, const QString &shown = QString());
    // A value the write stores that no box shows (the row's or the person's id).
    WriteContent &hidden(const QString &name, const QVariant &value);
    // A value the server must not learn, not even by its digest (a typed
    // password): it counts by its HMAC under a key of the program's run, which
    // every try of one write shares.
    WriteContent &secret(const QString &name, const QString &value);

    // The SHA-256 of the action and its values, in 64 hex digits.
    QString digest() const;
    // The labelled values in which the other differs, a line each: the label,
    // this one's value, the other's.
    QStringList differences(const WriteContent &other) const;

private:
    struct Value
    {
        QString name;
        QVariant value;
        QString shown;
        bool labelled = false;
    };

    static QString canonical(const QVariant &value);
    static QString shownText(const Value &value);
    const Value *find(const QString &name) const;

    QString action;
    QList<Value> values;
};
