#pragma once

#include "data/curriculum.h"
#include "framework/entitydialog.h"

#include <memory>

class Ui_CurriculumsDialog;

// The edit dialog of an education programme; only a paid programme has a price.
class CurriculumsDialog : public EntityDialog<Curriculum>
{
    Q_OBJECT

public:
    explicit CurriculumsDialog(QWidget *parent = nullptr);
    ~CurriculumsDialog() override;

    bool validate() const override;
    void fromIndex(const QModelIndex &index) override;
    void fromEntity(const Curriculum &program) override;
    Curriculum toEntity() const override;
    void clear() override;
    QString getValidationError() const override;

public slots:
    // The price field is open only for a paid programme; unpaid resets it.
    void refreshPaidStatus();

private:
    std::unique_ptr<Ui_CurriculumsDialog> ui;
    // The programme being edited, so that its own external id is not taken for another's.
    int programId = -1;
};
