/*
 * Reads live Qt widgets back as lines of text that a test can compare with what it expects. One
 * recursive walk follows layout items and gives their positions; another follows QObject children
 * and gives classes and nearest named parents. Walks over children stop at widgets of the
 * program's own classes, and a splitter's panes are taken by position. Checks of single settings
 * go through mismatches, which finds the object by name and hands it to propertyText. Only the
 * translator keeps state: it collects the texts it is asked to translate.
 */
#include "formtree.h"

#include "data/utils.h"
#include "framework/datetimeformatdelegate.h"
#include "framework/moneyformatdelegate.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLayout>
#include <QLineEdit>
#include <QMetaProperty>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>

#include <typeinfo>

namespace FormTree {

// A default-constructed QSize reads as "-1x-1".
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
    // The cast passes a null validator through as null, so an edit without one ends at "none"
    // below.
    if (const auto *numbers = qobject_cast<const QIntValidator *>(edit->validator()))
        return QStringLiteral("QIntValidator %1..%2").arg(numbers->bottom()).arg(numbers->top());
    return edit->validator() ? QString::fromLatin1(edit->validator()->metaObject()->className())
                             : QStringLiteral("none");
}

QString headersText(const QAbstractItemView *view)
{
    const QAbstractItemModel *model = view->model();
    QStringList headers;
    // A view without a model gives an empty text, the same as a model without columns.
    for (int column = 0; model && column < model->columnCount(); ++column)
        headers << model->headerData(column, Qt::Horizontal).toString();
    return headers.join(QLatin1Char('|'));
}

// The program's delegates carry no meta-object of their own.
QString delegateName(const QAbstractItemDelegate *delegate)
{
    // className() would name the nearest base that has a meta-object, so these two are told apart
    // by RTTI before it is asked.
    if (dynamic_cast<const DateTimeFormatDelegate *>(delegate))
        return QStringLiteral("DateTimeFormatDelegate");
    if (dynamic_cast<const MoneyFormatDelegate *>(delegate))
        return QStringLiteral("MoneyFormatDelegate");
    return QString::fromLatin1(delegate->metaObject()->className());
}

QString delegatesText(const QAbstractItemView *view)
{
    QStringList delegates;
    for (int column = 0; view->model() && column < view->model()->columnCount(); ++column) {
        // Null for a column without a delegate of its own, so the view's general delegate is not
        // listed.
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
        // initStyleOption is protected in QStyledItemDelegate. Named through this subclass it is
        // accessible, yet the pointer has the base class's type, so it works on a delegate that is
        // no StyleOptionReader. The call is virtual and reaches the delegate's own override.
        const auto fill = &StyleOptionReader::initStyleOption;
        (delegate->*fill)(&option, index);
        return option.text;
    }
};

} // namespace

// The special names are tried first, each together with the class it applies to; otherwise the
// meta-object is asked. A name that is no property gives an invalid value, which comes out as an
// empty text.
QString propertyText(const QObject *object, const char *name)
{
    // What the forms set through calls rather than properties.
    const QLatin1String wanted(name);
    if (auto *layout = qobject_cast<const QLayout *>(object); layout && wanted == QLatin1String("contentsMargins")) {
        const QMargins margins = layout->contentsMargins();
        return QStringLiteral("%1,%2,%3,%4").arg(margins.left()).arg(margins.top()).arg(margins.right()).arg(margins.bottom());
    }
    // isHidden() tells whether the header itself was hidden, so it answers correctly before the
    // form is shown, when isVisible() would be false either way.
    if (auto *table = qobject_cast<const QTableView *>(object); table && wanted == QLatin1String("verticalHeaderVisible"))
        return table->verticalHeader()->isHidden() ? QStringLiteral("false") : QStringLiteral("true");
    if (auto *combo = qobject_cast<const QComboBox *>(object); combo && wanted == QLatin1String("items")) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i) + (combo->itemData(i).isValid() ? QStringLiteral("(data)") : QString());
        return items.join(QLatin1Char('|'));
    }
    if (auto *edit = qobject_cast<const QLineEdit *>(object); edit && wanted == QLatin1String("validator"))
        return validatorText(edit);
    if (auto *view = qobject_cast<const QAbstractItemView *>(object); view && wanted == QLatin1String("headers"))
        return headersText(view);
    if (auto *view = qobject_cast<const QAbstractItemView *>(object); view && wanted == QLatin1String("delegates"))
        return delegatesText(view);

    const QMetaObject *meta = object->metaObject();
    const QMetaProperty property = meta->property(meta->indexOfProperty(name));
    const QVariant value = object->property(name);
    // Enums are settled before the switch, which has no case that yields a key. A flag value may
    // combine several keys, which valueToKeys joins with "|"; valueToKey looks up a single one.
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

// Rebuilds each line from the form's actual value and compares the whole text, so case and spacing
// count. With a maxLength of 64, "name.maxLength=32" comes back as "name.maxLength=32 ->
// name.maxLength=64". An empty result means that the form matches.
QStringList mismatches(QWidget *root, const QStringList &expected)
{
    QStringList wrong;
    for (const QString &line : expected) {
        const QString object = line.section(QLatin1Char('.'), 0, 0);
        // Keeps everything after the first dot, so a value may contain dots: "pay.text=1.5" leaves
        // "text=1.5", and the part before the first "=" is the property.
        const QString rest = line.section(QLatin1Char('.'), 1);
        const QString property = rest.section(QLatin1Char('='), 0, 0);
        // findChild searches below root but not root itself, hence the comparison with root's name
        // first.
        const QObject *target = object == root->objectName() ? root : root->findChild<QObject *>(object);
        if (!target) {
            wrong << line + QStringLiteral(" -> no object");
            continue;
        }
        const QString actual = object + QLatin1Char('.') + property + QLatin1Char('=')
                               + propertyText(target, property.toLatin1().constData());
        if (actual != line)
            wrong << line + QStringLiteral(" -> ") + actual;
    }
    return wrong;
}

QString drawnText(const QAbstractItemView *view, const QModelIndex &index)
{
    // A delegate of another kind has no initStyleOption to ask, so the model's display text stands
    // in.
    const auto *delegate = qobject_cast<const QStyledItemDelegate *>(view->itemDelegate(index));
    return delegate ? StyleOptionReader::text(delegate, index) : index.data().toString();
}

namespace {

// A layout item holds a widget, a layout or a spacer, so what passes the first two checks has a
// spacerItem().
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

// A nested layout first gets a line as an item of its parent and then lists its own items, which
// gives the depth-first order.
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
            // The span is added just for items larger than one cell: at row 0, column 1 and two
            // columns wide, the place reads "0,1 1x2".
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

// Qt names its own parts "qt_…" or "_…" (the main window's "_layout"), or not at all.
bool isInternal(const QObject *object)
{
    const QString name = object->objectName();
    return name.isEmpty() || name.startsWith(QLatin1String("qt_")) || name.startsWith(QLatin1Char('_'));
}

// The program's own widgets are described by their own forms.
bool isOwnWidget(const QObject *object)
{
    // A subclass without Q_OBJECT reports its base's name, so one derived directly from a Qt
    // widget counts as Qt's and its insides are still read.
    return object->isWidgetType() && !QString::fromLatin1(object->metaObject()->className()).startsWith(QLatin1Char('Q'));
}

// A splitter raises its panes as it lays them out, which reorders its children:
// its panes are read in their places instead.
QObjectList childrenInOrder(const QObject *object)
{
    auto *splitter = qobject_cast<const QSplitter *>(object);
    if (!splitter)
        return object->children();
    QObjectList panes;
    // The handles between the panes are children too, but widget() does not return them, so they
    // drop out here.
    for (int i = 0; i < splitter->count(); ++i)
        panes << splitter->widget(i);
    return panes;
}

// An internal child gets no line but is still entered with the parent's name passed on. Widgets
// inside a scroll area's "qt_scrollarea_viewport" are thus listed under the nearest named
// ancestor.
void describeChildren(const QObject *object, const QString &parent, QStringList &out)
{
    for (const QObject *child : childrenInOrder(object)) {
        // Actions, models, timers and other plain objects are children as well and are skipped.
        if (!child->isWidgetType() && !qobject_cast<const QLayout *>(child))
            continue;
        QString next = parent;
        if (!isInternal(child)) {
            // typeid gives the dynamic type even where a class has no meta-object, which
            // className() could not.
            out << QStringLiteral("%1 > %2 %3").arg(parent, Utils::demangle(typeid(*child).name()), child->objectName());
            next = child->objectName();
        }
        if (!isOwnWidget(child))
            describeChildren(child, next, out);
    }
}

} // namespace

QStringList layoutTree(QLayout *layout)
{
    QStringList out;
    describeLayout(layout, out);
    return out;
}

QStringList layoutTrees(QWidget *root)
{
    QStringList out;
    // An unnamed layout is passed over together with the layouts nested in it, but the loop below
    // still visits the child widgets.
    if (root->layout() && !isInternal(root->layout()))
        describeLayout(root->layout(), out);
    for (QObject *child : childrenInOrder(root)) {
        if (child->isWidgetType() && !isOwnWidget(child))
            out << layoutTrees(static_cast<QWidget *>(child));
    }
    return out;
}

QStringList createdTree(QWidget *root)
{
    QStringList out;
    // root gets no line of its own and is entered even if its class is the program's own, because
    // the class check applies to children.
    describeChildren(root, root->objectName(), out);
    return out;
}

QStringList tabChain(QWidget *root)
{
    QStringList chain;
    // The focus chain is a ring, so the walk ends when it comes back to root, which is itself left
    // out.
    for (QWidget *w = root->nextInFocusChain(); w != root; w = w->nextInFocusChain()) {
        // StrongFocus and WheelFocus include the TabFocus bit and pass; ClickFocus and NoFocus do
        // not.
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !isInternal(w))
            chain << w->objectName();
    }
    return chain;
}

QString RecordingTranslator::translate(const char *context, const char *sourceText, const char *, int) const
{
    // Qt's own widgets translate their texts in their class names' contexts.
    const QString name = QString::fromUtf8(context);
    if (name.startsWith(QLatin1Char('Q')))
        return QString();
    const QString source = QString::fromUtf8(sourceText);
    contexts.insert(name);
    // The list keeps repeats and the order of the calls, while the two sets hold each entry once.
    sources << source;
    pairs.insert(name + QStringLiteral(": ") + source);
    // A null string tells Qt that there is no translation here, so the lookup goes on and
    // recording leaves the visible texts unchanged.
    return QString();
}

} // namespace FormTree
