#pragma once

#include "data/money.h"

#include <QString>
#include <QVariant>

#include <optional>

class QSqlQuery;
class QWidget;

// The money figures one report, printout or window reads and sums: each held
// exactly in whole kopecks, or refused. The first figure past what the program
// holds (Money::heldMaximum) is kept as the server gave it, or as the program
// computed it, and refused() shows the one box that names it; the reader then
// shows nothing of what it read, never a figure rounded or read as 0.
class MoneyFigures
{
public:
    // A figure as the server gives it (numeric text, or a number); 0 for one
    // the program cannot hold.
    Money::Kopecks read(const QVariant &value);
    // A figure an entity holds in roubles.
    Money::Kopecks read(double roubles);
    // Adds the figure to the total; a total the program cannot hold is kept
    // the same way, and the total stays as it was.
    void add(Money::Kopecks &total, Money::Kopecks figure);
    // A line's sum: the count times the price; 0 for one the program cannot hold.
    Money::Kopecks times(qint64 count, Money::Kopecks price);

    // Has the query, before it is prepared, hand its numeric values over as
    // the server's text, so that a figure is read, or named, as it was written.
    static void asText(QSqlQuery &query);

    bool held() const { return !beyond; }
    // When a figure was past what the program holds: the box that names it and
    // says that `what` is not shown; true then.
    bool refused(const QString &what, QWidget *parent = nullptr) const;

private:
    Money::Kopecks keep(const QString &figure);

    std::optional<QString> beyond;
};
