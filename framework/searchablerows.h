#pragma once

#include <QVector>

#include <vector>

class FoldedNeedle;

// A model that answers a plain search over its rows itself. The search proxy
// then asks it row by row instead of keeping a folded text of every row, which
// a table of hundreds of thousands of rows cannot afford.
class SearchableRows
{
public:
    virtual ~SearchableRows() = default;

    // The role of the texts the model searches.
    virtual int searchRole() const = 0;
    // Whether the text of any of the columns, in that role and folded as the
    // needle is, holds the needle.
    virtual bool rowHolds(int row, const QVector<int> &columns, const FoldedNeedle &needle) const = 0;
    // The same for every row at once, one flag a row: a model may look at
    // several rows side by side.
    virtual std::vector<bool> rowsHolding(const QVector<int> &columns, const FoldedNeedle &needle) const = 0;
};
