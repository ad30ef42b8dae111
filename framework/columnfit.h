#pragma once

#include <QObject>
#include <QTimer>

class QAbstractItemModel;
class QTableView;

// Fits a list's columns to their contents whenever rows arrive: a reload, or a
// search or filter that lets rows back in. It fits once the event loop runs
// again, so that a sort made right after the rows arrived is measured, and
// several arrivals cost one fit. Qt measures the rows in view and a thousand
// beyond them, so a long list costs no more than a short one.
class ColumnFit : public QObject
{
    Q_OBJECT

public:
    // Follows `rows`, which the view shows, perhaps through proxies of its own;
    // a child of the view.
    ColumnFit(QTableView *view, const QAbstractItemModel *rows);

    // Fits now, and not again until rows arrive. A list without rows keeps its
    // widths: a search that finds nothing leaves the columns as they were.
    void fit();

private:
    void fitIfArrived();
    int shownRows() const;

    QTableView *view;
    QTimer pending;
    // Rows the view showed at the last look, and whether the rows were read anew since.
    int lastRows = 0;
    bool reset = false;
};
