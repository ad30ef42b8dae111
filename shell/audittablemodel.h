#pragma once

#include "shell/auditselection.h"

#include <QAbstractTableModel>
#include <QDateTime>

#include <optional>
#include <vector>

class ResultRows;

// The audit journal as the window shows it, however large it grows: the rows
// that fill the screen, read from the server with the search and the order
// applied there, and more as the view scrolls down to them (fetchMore). A long
// text comes cut, marked with its whole length; wholeText() reads the whole.
class AuditTableModel : public QAbstractTableModel
{
public:
    // Entries read at a time: a screen's and more.
    static constexpr int pageSize = 100;

    explicit AuditTableModel(QObject *parent = nullptr);

    // Reads the first page anew, with the search and order set.
    void select();
    // Each reads the first page anew once select() has read one.
    void setSearch(const QString &text);
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The row's whole text, read from the server when the list holds it cut.
    QString wholeText(int row) const;

private:
    struct Row
    {
        qint64 id;
        QDateTime moment;
        int userId; // -1: a user no longer there
        QString user;
        QString location;
        QString text; // cut to AuditSelection::listedLength
        int length;   // of the whole text
    };

    bool readUsers();
    bool readPage(ResultRows &page, std::optional<qint64> after) const;
    void append(const ResultRows &page);
    QString shownText(const Row &row) const;

    AuditSelection selection;
    std::vector<Row> rows;
    // Whether select() has read, with a search, and whether the server may hold
    // more entries after the last row.
    bool active = false;
    bool searched = false;
    bool more = false;
};
