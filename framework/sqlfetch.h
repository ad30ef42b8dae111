#pragma once

#include <QSqlQueryModel>

// Qt's SQL models read their rows in batches as views scroll; filters, searches
// and prints of a table need all of them at once.
class SqlFetch
{
public:
    SqlFetch() = delete;

    // Reads the rest of the rows of a selected model. A model whose selection
    // failed has nothing more to read, whatever it answers.
    static void all(QSqlQueryModel &model)
    {
        while (model.canFetchMore()) {
            const int before = model.rowCount();
            model.fetchMore();
            if (model.rowCount() == before)
                return;
        }
    }
};
