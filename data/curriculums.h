#pragma once

#include "data/curriculum.h"
#include "data/repository.h"

// The education programmes.
class Curriculums : public Repository<Curriculum>, public Singleton<Curriculums>
{
public:
    Curriculum fromQuery(QSqlQuery &query, int firstColumn) const override;
    bool create(Curriculum &program) const override;
    bool update(Curriculum &program) const override;
    bool removeById(int id) const override;
    std::optional<Curriculum> byId(int id, bool loadRelations) const override;
    QList<Curriculum> all(bool loadRelations) const override;
    QString getName() const override;

    // The programmes not archived, paid or not.
    QList<Curriculum> actualOnly() const;
    // The paid programmes; actualOnly leaves out the archived ones.
    QList<Curriculum> allPaid(bool actualOnly) const;

    // The queries of createOrUpdateByAIS kept across calls: an import of many lines
    // has each statement prepared once. Freed after the import's transaction ended,
    // since the server cannot free a statement inside a failed transaction.
    struct ImportQueries
    {
        SafeSqlQuery find;
        SafeSqlQuery insert;
        SafeSqlQuery update;
    };

    // Stores a programme from the outside information system, matched by its external id.
    // A known programme takes the new name and volume and keeps what was edited here
    // (paid flag, price, basis, archive flag); afterwards program carries the stored id.
    bool createOrUpdateByAIS(Curriculum &program) const;
    bool createOrUpdateByAIS(Curriculum &program, ImportQueries &queries) const;

private:
    static QVariantMap bindings(const Curriculum &program);
    static const QString insertStatement;
    static const QString updateStatement;
};
