#pragma once

#include "platform/legacytextfile.h"
#include "reports/export1cfilterproxy.h"

#include <QMainWindow>

#include <QSet>

#include <memory>
#include <optional>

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

    // The learners of one stream (":id"), with the columns below.
    static QString learnersStatement();
    enum LearnerColumn { LearnerSurname, LearnerName, LearnerPatronymic };

public slots:
    void handleSelectionChange(bool hasSelection);
    void handleDateFilterEnabledState(int state);
    void doExport();

protected:
    void showEvent(QShowEvent *event) override;

private:
    using Refusal = std::optional<LegacyTextFile::Refusal>;

    // The file's text, or false when a learners statement failed. A name the
    // file cannot carry (see LegacyTextFile::problemOf: the line is ";"-separated
    // and unquoted) stops it with the refusal.
    bool compose(QString &text, Refusal &refusal) const;
    // Every learner of the stream once, in the order first met.
    bool appendLearners(int streamId, QStringList &learners, QSet<QString> &written, Refusal &refusal) const;

    std::unique_ptr<Ui_Export1CWidget> ui;
    std::unique_ptr<Export1CTableModel> streamsModel;
    Export1CFilterProxy filterProxy;
};
