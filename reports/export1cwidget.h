#pragma once

#include "reports/export1cfilterproxy.h"

#include <QMainWindow>

#include <QSet>

#include <memory>

class Export1CTableModel;
class Ui_Export1CWidget;

// Writes the learners of the marked streams into a text file for the 1C
// accounting system.
class Export1CWidget : public QMainWindow
{
    Q_OBJECT

public:
    explicit Export1CWidget(QWidget *parent = nullptr);
    ~Export1CWidget() override;

public slots:
    void handleSelectionChange(bool hasSelection);
    void handleDateFilterEnabledState(int state);
    void doExport();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The file's text, or false when a learners statement failed.
    bool compose(QString &text) const;
    // Every learner of the stream once, in the order first met.
    bool appendLearners(int streamId, QStringList &learners, QSet<QString> &written) const;

    std::unique_ptr<Ui_Export1CWidget> ui;
    std::unique_ptr<Export1CTableModel> streamsModel;
    Export1CFilterProxy filterProxy;
};
