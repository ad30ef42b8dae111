// The audit journal window: one search keystroke over the whole journal, with
// the model, the search proxy and the view set up as the window sets them up,
// every page loaded. The first keystroke, which prepares the rows' search
// texts, is the warm run. The server's side runs a substring search over the
// descriptions, for comparison.

#include "measure.h"

#include "framework/multicolumnfilterproxy.h"
#include "shell/audittablemodel.h"

#include <QApplication>
#include <QRegularExpression>
#include <QHeaderView>
#include <QTableView>

#include <memory>

namespace {

// A surname that the generated journal holds, typed one letter a run.
const QString typed = QStringLiteral("Медведева");

QString keystrokes(int run)
{
    return typed.left(1 + run % typed.size());
}

struct Journal
{
    AuditTableModel model;
    MultiColumnFilterProxy proxy;
    QTableView view;

    Journal()
    {
        proxy.setSourceModel(&model);
        proxy.setSortBySource(true);
        proxy.setFilterRole(AuditTableModel::SearchRole);
        for (int column = 1; column <= 4; ++column)
            proxy.addAcceptedColumn(column);
        view.setModel(&proxy);
        view.setSortingEnabled(true);
        view.verticalHeader()->hide();
        view.resize(1000, 700);
        view.show();
        model.select();
        view.sortByColumn(0, Qt::DescendingOrder);
        while (!model.isComplete())
            QApplication::processEvents();
    }
};

std::unique_ptr<Journal> journal;

const Bench::Registrar searchKeystroke({QStringLiteral("audit journal: one search keystroke"),
    [] {
        journal = std::make_unique<Journal>();
        return journal->model.rowCount() > 0;
    },
    [](int run) {
        journal->proxy.setFilterRegularExpression(
            QRegularExpression(keystrokes(run), QRegularExpression::CaseInsensitiveOption));
        journal->proxy.rowCount();
        QApplication::processEvents();
    },
    [](int run) {
        return Bench::withValues(QStringLiteral("select id from audit where what ilike '%' || :text || '%'"),
                                 {{QStringLiteral(":text"), keystrokes(run)}});
    },
    true, {200, 0, 0}, [] { journal.reset(); }});

} // namespace
