#pragma once

#include "data/repository.h"
#include "framework/entitytablemodel.h"

// An entity table that loads itself from its repository.
template<typename T>
class RepositoryTableModel : public EntityTableModel<T>
{
public:
    explicit RepositoryTableModel(Repository<T> *repository, QObject *parent = nullptr)
        : EntityTableModel<T>(parent)
        , repository(repository)
    {
    }

    // Reloads every row with its references; a failed read leaves the table empty.
    virtual void select() { this->setEntries(repository->all(true)); }

    Repository<T> *repository; // a singleton, not owned
};
