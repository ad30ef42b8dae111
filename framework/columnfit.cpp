#include "framework/columnfit.h"

#include <QTableView>

ColumnFit::ColumnFit(QTableView *view, const QAbstractItemModel *rows)
    : QObject(view)
    , view(view)
{
    pending.setSingleShot(true);
    pending.setInterval(0);
    connect(&pending, &QTimer::timeout, this, &ColumnFit::fitIfArrived);
    // A proxy between the rows and the view follows them only after this hears of them,
    // so the rows are counted once the event loop runs again. A search the proxy
    // applies anew tells of its rows as a change of layout, as a sort does.
    connect(rows, &QAbstractItemModel::modelReset, this, [this] {
        reset = true;
        pending.start();
    });
    for (const auto change : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(rows, change, &pending, qOverload<>(&QTimer::start));
    connect(rows, &QAbstractItemModel::layoutChanged, &pending, qOverload<>(&QTimer::start));
}

void ColumnFit::fit()
{
    pending.stop();
    reset = false;
    lastRows = shownRows();
    if (lastRows > 0)
        view->resizeColumnsToContents();
}

// Rows read anew, or more rows than before: a sort or a narrower search brings none.
void ColumnFit::fitIfArrived()
{
    if (reset || shownRows() > lastRows)
        fit();
    else
        lastRows = shownRows();
}

int ColumnFit::shownRows() const
{
    return view->model() ? view->model()->rowCount() : 0;
}
