#pragma once

#include <QDate>
#include <QDialog>
#include <QPair>
#include <QVector>

#include <memory>

namespace Ui {
class ReportsPhFilter;
}

// The inputs of the student list: programme, stream, the period in which the
// streams start, "Факт.", and whether the list is printed or exported as CSV.
class ReportsPhFilter : public QDialog
{
    Q_OBJECT

public:
    explicit ReportsPhFilter(QWidget *parent = nullptr);
    ~ReportsPhFilter() override;

    // The stream's id, then the programme's; -1 for "Не выбрано".
    QVector<int> filterResult() const;
    QPair<QDate, QDate> getPeriod() const;
    bool isFact() const;
    // Whether the run that just ended was closed through "Экспорт в CSV".
    bool isExport() const;

public slots:
    // Every run starts as a print, whatever the run before it was.
    int exec() override;
    void handleProgChange();
    void doExport();

private:
    std::unique_ptr<Ui::ReportsPhFilter> ui;
    bool exportRequested = false;
};
