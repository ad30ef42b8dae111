#pragma once

#include "data/moneyfigures.h"

#include <QDate>
#include <QPair>
#include <QSqlQueryModel>
#include <QVariantMap>

// A read-only table of the contract registry: the rows of one statement, each
// with its id in the column the subclass names, and figures the model computes for them
// after every new query, under a year filter and a forecast rate per day.
class ContractQueryModel : public QSqlQueryModel
{
public:
    // Take effect at the next refresh().
    void setTargetYear(int year);
    void setYearFilterEnabled(bool enabled);
    void setRate(double value);

    // Sets the model's statement, run with its values, as the model's query,
    // whether or not it succeeded; no rows at all when a money figure among them
    // is past what the program holds (the box names it).
    virtual void refresh();
    // Whether every figure of the last refresh, the computed ones included, was held.
    bool figuresHeld() const { return figures.held(); }

    // 1 January and 31 December of the year, or 1970 to 2070 without the filter.
    static QPair<QDate, QDate> yearBounds(bool filterEnabled, int year);

protected:
    // The title names the table in a refusal; the money columns are those the statement gives.
    ContractQueryModel(QObject *parent, int idColumn, const QString &title, const QList<int> &moneyColumns);

    // Reads every row, then the figures anew.
    void queryChange() override;

    // The statement of the rows, with its values, for the inputs set.
    virtual QPair<QString, QVariantMap> statement() const = 0;
    // Forgets the figures of the rows before, also when the new query failed.
    virtual void clearFigures() = 0;
    // Computes the figures of the rows just read.
    virtual void readFigures() = 0;

    int rowId(int row) const;
    int rowId(const QModelIndex &index) const;

    // Whether the figures are held; shows the box that names one that is not, once.
    bool figuresRefused();

    int targetYear = 0;
    bool yearFilterEnabled = false;
    double rate = 0;
    // The figures of the last refresh, read and computed.
    MoneyFigures figures;

private:
    const int idColumn;
    const QString title;
    const QList<int> moneyColumns;
    bool refusalShown = false;
};
