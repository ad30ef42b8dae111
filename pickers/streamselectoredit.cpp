/*
 * Fills a picker with the streams of the shared repository and shows the chosen one as its name
 * and period. At each opening the loaded entries are compared with the clock, and the nearest
 * stream's id is looked up among the rows on view.
 */
#include "pickers/streamselectoredit.h"

#include "data/streams.h"
#include "platform/clock.h"

#include <cstdlib>
#include <optional>

namespace {

const QString dateFormat = QStringLiteral("dd.MM.yyyy");

// The id of the stream whose start day (local midnight) is nearest to now.
std::optional<int> nearestStream(const QList<Stream> &streams, qint64 now)
{
    std::optional<int> nearest;
    qint64 nearestDistance = 0;
    for (const Stream &stream : streams) {
        // A stream without a start date has no distance to compare.
        if (!stream.getStart().isValid())
            continue;
        const qint64 distance = std::llabs(now - stream.getStart().startOfDay().toMSecsSinceEpoch());
        // At noon on the 5th, starts on the 5th and the 6th are both 12 hours away; the lower id
        // then wins, whatever the order of the list.
        if (!nearest || distance < nearestDistance
            || (distance == nearestDistance && stream.getId() < *nearest)) {
            nearest = stream.getId();
            nearestDistance = distance;
        }
    }
    return nearest;
}

} // namespace

StreamSelectorEdit::StreamSelectorEdit(QWidget *parent)
    : SelectorEdit<Stream>(parent)
{
    selector = new Selector<Stream>(this, new RepositoryTableModel<Stream>(Streams::instance(), this));
    // Needs the selector created above, since it loads the rows through it.
    refreshSelectorStatus();
    connect(selector, &SelectorDialog::opened, this, [this] { selectNearestStream(); });
}

QString StreamSelectorEdit::getResultString() const
{
    if (!selected)
        return getEmptyString();
    return QStringLiteral("%1 (%2 - %3)")
        .arg(selected->getName(), selected->getStart().toString(dateFormat), selected->getEnd().toString(dateFormat));
}

void StreamSelectorEdit::selectNearestStream()
{
    // The picker has just loaded every stream it can show; a second read would
    // double the cost of each opening.
    const std::optional<int> nearest = nearestStream(selector->model->entries, Clock::now().toMSecsSinceEpoch());
    if (!nearest)
        return;
    QTableView *view = selector->ui->tableView;
    const QAbstractItemModel *shown = view->model();
    // The view may sort or hide rows, so a position in the entries is no row number here; the id
    // is.
    for (int row = 0; row < shown->rowCount(); ++row) {
        if (shown->index(row, Stream::Id).data().toInt() == *nearest) {
            view->selectRow(row);
            return;
        }
    }
}
