#include "formtree.h"

#include "framework/datetimeformatdelegate.h"
#include "framework/moneyformatdelegate.h"

#include <QAbstractItemView>
#include <QGridLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLineEdit>
#include <QMetaProperty>
#include <QTableView>

namespace FormTree {

QString sizeText(const QSize &size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

QString policyText(QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical)
{
    const QMetaEnum policies = QMetaEnum::fromType<QSizePolicy::Policy>();
    return QStringLiteral("%1/%2").arg(QString::fromLatin1(policies.valueToKey(horizontal)),
                                       QString::fromLatin1(policies.valueToKey(vertical)));
}

namespace {
QString validatorText(const QLineEdit *edit)
{
    const auto *numbers = qobject_cast<const QIntValidator *>(edit->validator());
    if (numbers)
        return QStringLiteral("QIntValidator %1..%2").arg(numbers->bottom()).arg(numbers->top());
    return edit->validator() ? QString::fromLatin1(edit->validator()->metaObject()->className())
                             : QStringLiteral("none");
}

QString headersText(const QAbstractItemView *view)
{
    const QAbstractItemModel *model = view->model();
    QStringList headers;
    for (int column = 0; model && column < model->columnCount(); ++column)
        headers << model->headerData(column, Qt::Horizontal).toString();
    return headers.join(QLatin1Char('|'));
}

// The program's delegates carry no meta-object of their own.
QString delegateName(const QAbstractItemDelegate *delegate)
{
    if (dynamic_cast<const DateTimeFormatDelegate *>(delegate))
        return QStringLiteral("DateTimeFormatDelegate");
    if (dynamic_cast<const MoneyFormatDelegate *>(delegate))
        return QStringLiteral("MoneyFormatDelegate");
    return QString::fromLatin1(delegate->metaObject()->className());
}

// "column:Class" for each column with a delegate of its own.
QString delegatesText(const QAbstractItemView *view)
{
    QStringList delegates;
    for (int column = 0; view->model() && column < view->model()->columnCount(); ++column) {
        if (const QAbstractItemDelegate *delegate = view->itemDelegateForColumn(column))
            delegates << QStringLiteral("%1:%2").arg(column).arg(delegateName(delegate));
    }
    return delegates.join(QLatin1Char(' '));
}

// Reaches the style option a delegate fills, which holds the text it draws.
struct StyleOptionReader : QStyledItemDelegate
{
    static QString text(const QStyledItemDelegate *delegate, const QModelIndex &index)
    {
        QStyleOptionViewItem option;
        const auto fill = &StyleOptionReader::initStyleOption;
        (delegate->*fill)(&option, index);
        return option.text;
    }
};

QString pseudoPropertyText(const QObject *object, const QString &name)
{
    const auto *layout = qobject_cast<const QLayout *>(object);
    const auto *edit = qobject_cast<const QLineEdit *>(object);
    const auto *view = qobject_cast<const QAbstractItemView *>(object);
    const auto *table = qobject_cast<const QTableView *>(object);
    if (layout && name == QLatin1String("margins")) {
        const QMargins margins = layout->contentsMargins();
        return QStringLiteral("%1,%2,%3,%4").arg(margins.left()).arg(margins.top()).arg(margins.right()).arg(margins.bottom());
    }
    if (edit && name == QLatin1String("validator"))
        return validatorText(edit);
    if (table && name == QLatin1String("verticalHeaderVisible"))
        return table->verticalHeader()->isHidden() ? QStringLiteral("false") : QStringLiteral("true");
    if (view && name == QLatin1String("headers"))
        return headersText(view);
    if (view && name == QLatin1String("delegates"))
        return delegatesText(view);
    return QStringLiteral("(no property %1)").arg(name);
}
} // namespace

QString drawnText(const QAbstractItemView *view, const QModelIndex &index)
{
    const auto *delegate = qobject_cast<const QStyledItemDelegate *>(view->itemDelegate(index));
    return delegate ? StyleOptionReader::text(delegate, index) : index.data().toString();
}

QString propertyText(const QObject *object, const char *name)
{
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfProperty(name);
    if (index < 0)
        return pseudoPropertyText(object, QString::fromLatin1(name));
    const QMetaProperty property = meta->property(index);
    const QVariant value = object->property(name);
    if (property.isEnumType())
        return property.isFlagType() ? QString::fromLatin1(property.enumerator().valueToKeys(value.toInt()))
                                     : QString::fromLatin1(property.enumerator().valueToKey(value.toInt()));
    switch (value.userType()) {
    case QMetaType::QSize:
        return sizeText(value.toSize());
    case QMetaType::QSizePolicy: {
        const QSizePolicy policy = value.value<QSizePolicy>();
        return policyText(policy.horizontalPolicy(), policy.verticalPolicy());
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return value.toString();
    }
}

QString itemText(QLayoutItem *item)
{
    if (item->widget())
        return item->widget()->objectName();
    if (item->layout())
        return item->layout()->objectName();
    const QSizePolicy policy = item->spacerItem()->sizePolicy();
    return QStringLiteral("spacer %1 %2")
        .arg(sizeText(item->sizeHint()), policyText(policy.horizontalPolicy(), policy.verticalPolicy()));
}

void describeLayout(QLayout *layout, QStringList &out)
{
    auto *grid = qobject_cast<QGridLayout *>(layout);
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        QString place;
        if (grid) {
            int row, column, rows, columns;
            grid->getItemPosition(i, &row, &column, &rows, &columns);
            place = QStringLiteral("%1,%2").arg(row).arg(column);
            if (rows != 1 || columns != 1)
                place += QStringLiteral(" %1x%2").arg(rows).arg(columns);
        } else {
            place = QString::number(i);
        }
        out << QStringLiteral("%1[%2] %3").arg(layout->objectName(), place, itemText(item));
        if (item->layout())
            describeLayout(item->layout(), out);
    }
}

QStringList shownProperties(QObject *root, const QStringList &expected)
{
    QStringList shown;
    for (const QString &line : expected) {
        const QString object = line.section(QLatin1Char('.'), 0, 0);
        const QString property = line.section(QLatin1Char('.'), 1).section(QLatin1Char('='), 0, 0);
        const QObject *target = object == root->objectName() ? root : root->findChild<QObject *>(object);
        const QString value = target ? propertyText(target, property.toLatin1().constData())
                                     : QStringLiteral("(no object)");
        shown << object + QLatin1Char('.') + property + QLatin1Char('=') + value;
    }
    return shown;
}

} // namespace FormTree
