#pragma once

#include "reports/contractjournaltablemodel.h"
#include "reports/journalwidget.h"

#include <optional>

class AmountSpinBox;
class QProgressBar;

// The contract registry: the contracts with what awaits payment or a bill,
// the forecast at a rate per day kept in the database, and the remainder.
class ContractJournalWidget : public JournalWidget
{
    Q_OBJECT

public:
    explicit ContractJournalWidget(QWidget *parent = nullptr);
    ~ContractJournalWidget() override;

    // The forecast rate's statements, so that they can be checked against the
    // schema: its read, and its store of the rate over the one seen (none: any).
    static QVector<QPair<QString, QVariantMap>> statements(double rate, std::optional<double> seen);

    // Whether the figures of the rows are being read.
    bool isReading() const { return journalModel.isReading(); }

public slots:
    void handleExit() override;
    void handleUpdate() override;
    void refreshYearFilter() override;
    void saveRateValue(double v);
    void openEntry(const QModelIndex &index);

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::optional<double> storedRate() const;
    void showStoredRate();
    void showProgress(int step);
    void showFiguresReading(bool reading);

    AmountSpinBox *rateSpinBox = nullptr;
    // The rate as this window last read or stored it; none while it read no row.
    std::optional<double> heldRate;
    QProgressBar *progress = nullptr;
    ContractJournalTableModel journalModel;
};
