#pragma once

#include "data/rate.h"
#include "data/repository.h"

// Accommodation rates. A changed rate has the sums of its stays recomputed in
// the same transaction.
class Rates : public Repository<Rate>, public Singleton<Rates>
{
public:
    Rate fromQuery(QSqlQuery &query, int firstColumn) const override;
    bool create(Rate &rate) const override;
    bool update(Rate &rate) const override;
    bool removeById(int id) const override;
    std::optional<Rate> byId(int id, bool loadRelations) const override;
    QList<Rate> all(bool loadRelations) const override;
    QString getName() const override;

    // A rate from a row of "select r.*, f.*": the rates columns followed by
    // those of its checkout formula.
    Rate withFormulaFromQuery(QSqlQuery &query) const;

private:
    static QVariantMap bindings(const Rate &rate);
    RowReader reader(bool loadRelations) const;
};
