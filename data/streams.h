#pragma once

#include "data/repository.h"
#include "data/stream.h"

// The streams; the joined reads fill each stream's programme.
class Streams : public Repository<Stream>, public Singleton<Streams>
{
public:
    Stream fromQuery(QSqlQuery &query, int firstColumn) const override;
    bool create(Stream &stream) const override;
    bool update(Stream &stream) const override;
    bool removeById(int id) const override;
    std::optional<Stream> byId(int id, bool loadRelations) const override;
    // The joined list leaves out a stream without a programme row.
    QList<Stream> all(bool loadRelations) const override;
    QString getName() const override;

private:
    static QVariantMap bindings(const Stream &stream);
    Stream withProgram(QSqlQuery &query) const;
};
