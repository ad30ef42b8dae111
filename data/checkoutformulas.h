#pragma once

#include "data/checkoutformula.h"
#include "data/checkoutformulaperiod.h"
#include "data/repository.h"

#include <QTime>

// Checkout formulas and their periods. The server re-prices the stays whose
// rate uses the formula in the statement that changes one of its periods.
class CheckoutFormulas : public Repository<CheckoutFormula>, public Singleton<CheckoutFormulas>
{
public:
    CheckoutFormula fromQuery(QSqlQuery &query, int firstColumn) const override;
    bool create(CheckoutFormula &formula) const override;
    bool update(CheckoutFormula &formula) const override;
    bool removeById(int id) const override;
    std::optional<CheckoutFormula> byId(int id, bool loadRelations) const override;
    QList<CheckoutFormula> all(bool loadRelations) const override;

    QList<CheckoutFormulaPeriod> getPeriods(int formulaId) const;
    QList<CheckoutFormulaPeriod> getPeriods(const CheckoutFormula &formula) const;
    CheckoutFormulaPeriod periodFromQuery(QSqlQuery &query, int firstColumn) const;
    bool addPeriod(CheckoutFormulaPeriod &period) const;
    bool updatePeriod(CheckoutFormulaPeriod &period) const;
    bool removePeriod(int periodId) const;
    bool removePeriod(const CheckoutFormulaPeriod &period) const;

    // The start of the formula's checkout period; empty when it has none.
    std::optional<QTime> getCheckoutHour(int formulaId) const;
    std::optional<QTime> getCheckoutHour(const CheckoutFormula &formula) const;

private:
    static QVariantMap periodBindings(const CheckoutFormulaPeriod &period);
};
