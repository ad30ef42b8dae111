#pragma once

#include "framework/readonlytablewidget.h"
#include "framework/yearrangefilterproxy.h"

#include <QList>
#include <QPair>

class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QLabel;

// Base of the read-only journals: rows of a model of the subclass under the
// search and a year filter, only "Обновить" on the toolbar, and the newest
// rows on top when first shown.
class JournalWidget : public ReadOnlyTableWidget
{
    Q_OBJECT

public:
    struct Description
    {
        QString title;
        QString yearLabel;
        int topYear = 0; // the first year listed; 0 for the current one
        QList<int> searchColumns; // beside column 1, which the base searches
        QPair<int, int> yearColumns; // those of a row's first and last day
        QList<int> dateTimeColumns;
        QList<int> moneyColumns;
        // What the status bar says while the rows, or their figures, are read.
        QString reading = QStringLiteral("Загрузка журнала…");
        // The column whose highest values are on top at the first show.
        int newestColumn = 0;
        // A hidden column of a year a row belongs to whatever its days, where it
        // has one (YearRangeFilterProxy::setOwnYearColumn); -1 for none.
        int ownYearColumn = -1;
    };

    static constexpr int firstYear = 2022;

    ~JournalWidget() override;

public slots:
    // Applies the year controls to the year filter.
    virtual void refreshYearFilter();

protected:
    JournalWidget(QWidget *parent, const Description &description);

    // Puts the rows under the search and the year filter.
    void setRows(QAbstractItemModel *rows);
    void showEvent(QShowEvent *event) override;

    bool yearFilterEnabled() const;
    // The year typed or chosen; a text that is no number gives 0.
    int year() const;
    void applyYearFilter();
    // While the rows are read in the background, the status bar says so and
    // the window shows a busy cursor.
    void showReading(bool reading);

    bool sortedOnce = false;
    const int newestColumn;
    const int ownYearColumn;
    QCheckBox *yearCheckBox = nullptr;
    QComboBox *yearCombo = nullptr;
    YearRangeFilterProxy yearProxy;
    // The toolbar's year bar, before which a subclass may put its own controls.
    QAction *yearBar = nullptr;

private:
    void buildYearBar(const Description &description);

    QLabel *readingLabel = nullptr;
};
