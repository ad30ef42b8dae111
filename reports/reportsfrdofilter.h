#pragma once

#include <QDialog>
#include <QVector>

#include <memory>

namespace Ui {
class ReportsFRDOFilter;
}

// A stream and one of its study groups, for the upload to ФРДО.
class ReportsFRDOFilter : public QDialog
{
    Q_OBJECT

public:
    explicit ReportsFRDOFilter(QWidget *parent = nullptr);
    ~ReportsFRDOFilter() override;

    // The stream's id, then the group's; -1 for no choice.
    QVector<int> filterResults() const;

public slots:
    void handleStreamChange();

private:
    std::unique_ptr<Ui::ReportsFRDOFilter> ui;
};
