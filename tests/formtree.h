#pragma once

#include <QSet>
#include <QSize>
#include <QSizePolicy>
#include <QStringList>
#include <QTranslator>

class QAbstractItemView;
class QLayout;
class QModelIndex;
class QObject;
class QWidget;

// Reads a built form back as text, in the terms of the forms' tables: what was
// created where, how the layouts place it, and the properties the tables name.
namespace FormTree {

QString sizeText(const QSize &size);
QString policyText(QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical);

// A property as the tables of the forms read it: enums by key, sizes as WxH,
// size policies as horizontal/vertical. A few settings that are no properties
// read the same way: "contentsMargins" of a layout (left,top,right,bottom),
// "verticalHeaderVisible" of a table, "items" of a combo box (texts joined by
// "|", "(data)" after an item with data), "validator" of a line edit ("QIntValidator
// bottom..top", another validator's class, "none"), and "headers" (joined by "|") and
// "delegates" ("column:Class" for each column with a delegate of its own) of an item view.
QString propertyText(const QObject *object, const char *name);

// Checks "object.property=value" lines against the form on root; a line that does
// not hold comes back as "expected -> actual" (an unknown object as "no object").
QStringList mismatches(QWidget *root, const QStringList &expected);

// The text the view's delegate draws for the index.
QString drawnText(const QAbstractItemView *view, const QModelIndex &index);

// The layout tree, depth first in the order of the items: "grid[row,column rowsxcolumns] item"
// for a grid, "box[index] item" for a box layout; spacers by their hint and policy.
QStringList layoutTree(QLayout *layout);

// The layout trees of root and of every widget below it, depth first in creation
// order, without the insides of the program's own widgets.
QStringList layoutTrees(QWidget *root);

// Every named widget and layout below root, depth first in creation order (a
// splitter's panes in their places), as
// "parent > Class name", the parent being the nearest named widget or layout.
// The class is the object's own (picker fields carry no meta-object of their
// own); the insides of the program's own widgets and Qt's internal parts stay out.
QStringList createdTree(QWidget *root);

// The names of root's widgets that take focus by Tab, in the order Tab visits them.
QStringList tabChain(QWidget *root);

// Records the context and source of every text translated while installed.
class RecordingTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override;
    bool isEmpty() const override { return false; }

    // The contexts, Qt's own class contexts left out.
    mutable QSet<QString> contexts;
    mutable QStringList sources;
    // "context: source"
    mutable QSet<QString> pairs;
};

} // namespace FormTree
