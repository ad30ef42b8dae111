#pragma once

#include "data/curriculum.h"
#include "data/repository.h"
#include "data/sqldriver.h"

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

    // The statement of createOrUpdateByAIS kept across the lines of an import: the
    // server prepares it once. A failure shows no box: the import logs the line with
    // the server's text, left in `failure`, or waits on when `heldElsewhere` says the
    // statement gave up waiting for another workstation's open import (LockWait).
    struct ImportQueries
    {
        // On the connection the import's transaction is open on.
        explicit ImportQueries(const QSqlDatabase &connection = SQLDriver::getDB())
            : connection(connection)
            , store(QString(), connection)
        {
        }

        QSqlDatabase connection;
        QSqlQuery store;
        QString failure;
        bool heldElsewhere = false;
    };

    // Stores a programme from the outside information system, matched by its external id
    // (0 is none: such a programme is always new). A known programme takes the new name
    // and volume and keeps what was edited here (paid flag, price, basis, archive flag);
    // afterwards program holds the stored values and id. One statement, which waits for
    // another workstation's import of the same external id to end instead of adding a
    // second; as every statement, for LockWait::milliseconds at most.
    bool createOrUpdateByAIS(Curriculum &program) const;
    // Whether another programme than exceptId already has this external id (0 is none).
    bool externalIdTaken(int externalId, int exceptId) const;
    bool createOrUpdateByAIS(Curriculum &program, ImportQueries &queries) const;
    // Its statement, returning the stored row.
    static const QString importStatement;

private:
    static QVariantMap bindings(const Curriculum &program);
    static const QString insertStatement;
    static const QString updateStatement;
};
