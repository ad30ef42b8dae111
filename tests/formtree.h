#pragma once

#include <QSizePolicy>
#include <QString>
#include <QStringList>

class QAbstractItemView;
class QLayout;
class QLayoutItem;
class QModelIndex;
class QObject;
class QSize;

// Forms as the tests read them: the layout tree as lines of text, and a
// widget's properties as "object.property=value" lines.
namespace FormTree {

QString sizeText(const QSize &size);
QString policyText(QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical);

// A property as the tables of the forms read it. Besides Qt's properties:
// "margins" of a layout (left,top,right,bottom), "validator" of a line edit,
// "verticalHeaderVisible", "headers" and "delegates" of an item view.
QString propertyText(const QObject *object, const char *name);

// The text the view's delegate draws for the index.
QString drawnText(const QAbstractItemView *view, const QModelIndex &index);

// What one layout item is: a widget or layout by name, or a spacer by its hint and policy.
QString itemText(QLayoutItem *item);

// The layout tree, depth first in the order of the items: "grid[row,column rowsxcolumns] item"
// for a grid, "box[index] item" for a box layout.
void describeLayout(QLayout *layout, QStringList &out);

// Each "object.property=value" line as the form shows it; the root is named by
// its object name, any other object is its first descendant of that name.
QStringList shownProperties(QObject *root, const QStringList &expected);

} // namespace FormTree
