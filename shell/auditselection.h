#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// Which entries of the journal the journal window reads and in which order,
// as the server selects them: the entries whose moment (in ISO form, as
// "2024-06-15T09:30:00.000"), user's name, location or text holds the search
// text regardless of case (or matches it, when it is a regular expression),
// sorted by one column with the id after it. They are read a page at a time,
// each page after the last row of the one before (by its id), so that a page
// costs the same wherever it lies; a text comes cut to `listedLength`
// characters with its whole length.
class AuditSelection
{
public:
    // Where the page's values lie in its rows.
    enum PageColumn { Id, Date, UserId, Location, Text, Length, UserName };
    // Characters of a text the list shows; the whole is read for the entry shown.
    static constexpr int listedLength = 200;
    // Bytes beyond which a text is long: the server keeps it apart, and a
    // search looks into it through an index of the long texts alone
    // (audit_long_what_trgm_idx), never by reading it on the way.
    static constexpr int longText = 2000;

    void setSearch(const QString &text);
    const QString &search() const { return searchText; }
    // An expression that does not compile finds nothing, without asking the server.
    bool findsNothing() const;
    // The users whose names hold the search, asked for before the pages: the
    // server then knows how many entries they have, and reads the pages by the
    // indexes that find the fewest. Their ids, as the statement gives them.
    QString usersStatement() const;
    QVariantMap usersValues() const;
    void setUsers(const QString &ids) { userIds = ids; }
    // By one of AuditEntry's columns.
    void setOrder(int column, Qt::SortOrder order);

    // The statement of a page of at most :count entries, after the entry of
    // the id :after when there is one, and its values.
    QString statement(bool after) const;
    QVariantMap values(std::optional<qint64> after, int count) const;

private:
    QString orderKey(const QString &entry, const QString &user) const;
    QString matching() const;
    QString searchCondition(bool after) const;

    QString searchText;
    bool plain = true;
    QString userIds = QStringLiteral("{}");
    int orderColumn = 0;
    Qt::SortOrder sortOrder = Qt::DescendingOrder;
};
