#pragma once

#include "testdatabase.h"

#include <QStringList>
#include <QVariant>

// Reference rows for the money suites. Every table gets ids of its own range,
// so a block read at the wrong offset shows in the ids it yields.
namespace FinanceFixture {

enum Id {
    Region = 21,
    Employer = 41,       // an organisation with a code
    Holding = 42,        // the contract payer's organisation
    Cash = 61,           // a pay type without payer
    Contract = 62,       // a pay type whose payer is Holding
    Card = 63,           // a second pay type without payer
    Agreement = 64,      // a contract pay type without organisation
    Rental = 101,        // a service with a rental
    Excursion = 102,     // a route
    Laundry = 103,
    Iron = 111,          // a property item
    Kettle = 113,
    Course = 121,        // a paid programme
    Cashier = 151,       // with a stored password
    Receiver = 152,
    Ivanov = 161,        // a person with a payment fixture of its own
    Petrov = 162,
    Sidorov = 163,       // a person without money rows
};

inline bool load()
{
    const QStringList rows = {
        "insert into districts values (11, 'Центральный')",
        "insert into regions values (21, 11, 'Московская область', 50)",
        "insert into orgs values (41, 'Завод', '0150', 21, null, 'АО «Завод»', 'Москва', '7701000001', false),"
        " (42, 'Холдинг', '0100', 21, null, 'ПАО «Холдинг»', 'Москва', '7701000002', false)",
        "insert into pay_type values (61, 'Наличные', 1, null, null, null, null),"
        " (62, 'Контракт 1/24', 0, 42, '2024-01-01', '2099-12-31', 100000),"
        " (63, 'Карта', 1, null, null, null, null),"
        " (64, 'Соглашение', 1, null, '2024-01-01', '2099-12-31', 5000)",
        "insert into extra_usl values (101, 'Прокат', 'сутки', 150, '2030-12-31', 'Приказ № 2', '2020-01-01', 2,"
        " null, 20), (102, 'Экскурсия', 'место', 500, '2030-12-31', 'Приказ № 3', '2020-01-01', 0, 7, null),"
        " (103, 'Стирка', 'кг', 80, '2030-12-31', null, '2020-01-01', 0, null, null)",
        "insert into property values (111, 'Утюг', 'ИН-001', 2500, false), (113, 'Чайник', 'ИН-002', 1200, false)",
        "insert into learning_progs values (121, 'Охрана труда', 72, 3001, true, 15000, false, 'Договор')",
        "insert into ph_person values (161, 'Иванов', 'Иван', 'Иванович', '1990-05-01', true, '000000', 'Тула',"
        " 'Слушатель', 151, 7, 9001, '+7 900 000-00-00', null),"
        " (162, 'Петров', 'Пётр', 'Петрович', null, true, '000000', null, null, null, 0, null, null, null),"
        " (163, 'Сидоров', 'Семён', 'Сидорович', null, true, '000000', null, null, null, 0, null, null, null)",
    };
    // Users are the server's to write: the owner stores them.
    if (!TestDatabase::runAsOwner("insert into users values (151, 'Кассирова Анна Павловна', null, 'Кассир', 1, 2,"
                                  " 3), (152, 'Приёмщиков Олег', null, 'Кладовщик', null, null, null);"
                                  " select store_password(151, 'secret')"))
        return false;
    for (const QString &row : rows) {
        if (!TestDatabase::run(row).isActive())
            return false;
    }
    return true;
}

// Writes a row past the foreign keys, as an old database may hold it: for the
// reads whose inner joins leave such rows out. Only the owner may switch them off.
inline bool insertDangling(const QString &statement)
{
    TestDatabase::runAsOwner("set session_replication_role = replica");
    const bool inserted = TestDatabase::runAsOwner(statement);
    TestDatabase::runAsOwner("set session_replication_role = origin");
    return inserted;
}

// The number of rows a statement of the suite's own counts.
inline int count(const QString &statement, const QVariantMap &bindings = {})
{
    return TestDatabase::value(statement, bindings).toInt();
}

} // namespace FinanceFixture
