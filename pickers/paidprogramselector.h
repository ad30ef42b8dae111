#pragma once

#include "framework/paidprogramproxymodel.h"
#include "pickers/sqlextendedselector.h"

// Picks a programme that is paid and not archived at the moment it opens.
class PaidProgramSelector : public SqlExtendedSelector
{
    Q_OBJECT

public:
    explicit PaidProgramSelector(QWidget *parent = nullptr);
    ~PaidProgramSelector() override;

public slots:
    void refreshCache();

private:
    PaidProgramProxyModel paidFilter;
};
