#include "framework/rowcontent.h"

#include "data/object.h"
#include "framework/textformatdelegate.h"

#include <QAbstractItemView>
#include <QLocale>

namespace {

// The text the list's own delegate gives the column's value (a money sum, a
// code by its name), or none where the list shows the value as it is.
QString listed(const QAbstractItemView *list, int column, const QVariant &value)
{
    const auto *delegate = list ? dynamic_cast<const TextFormatDelegate *>(list->itemDelegateForColumn(column)) : nullptr;
    return delegate ? delegate->displayText(value, QLocale()) : QString();
}

} // namespace

WriteContent RowContent::of(const Object &row, int id, const QString &table, const QAbstractItemView *list)
{
    WriteContent content = WriteContent::ofRow(id, table + QStringLiteral(" insert"), table + QStringLiteral(" update"));
    // Field 0 is the id.
    for (int field = 1; field < row.getFieldCount(); ++field) {
        const QString label = row.getFieldName(field);
        const QVariant shown = row.getField(field, Qt::DisplayRole);
        const QVariant behind = row.getField(field, Qt::UserRole);
        if (!behind.isValid()) {
            content.field(label, shown, listed(list, field, shown));
            continue;
        }
        // A reference by its id, shown by its name ("—" for none); a mark by its state.
        const QString name = shown.toString();
        content.field(label, behind, shown.isValid() && name.isEmpty() ? QStringLiteral("—") : name);
    }
    return content;
}
