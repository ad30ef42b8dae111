#pragma once

#include "framework/idfilterproxy.h"
#include "pickers/sqlextendedselector.h"

// Picks a contract: a pay type awaiting payment, with its payer organisation.
class PayerSelector : public SqlExtendedSelector
{
    Q_OBJECT

public:
    explicit PayerSelector(QWidget *parent = nullptr);
    ~PayerSelector() override;

public slots:
    // The pick's text is the pay type's name and its payer's, joined by "|".
    void pickRow(const QModelIndex &index) override;

private:
    IDFilterProxy typeFilter;
};
