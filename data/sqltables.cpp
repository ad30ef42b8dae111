/*
 * Gates table names that arrive as text before they become part of an SQL statement. The two steps
 * are separate: isTable decides by exact match, and quoted only escapes and never consults the
 * list, so a caller has to check first and quote second.
 */
#include "data/sqltables.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QStringList>

bool SqlTables::isTable(const QString &name)
{
    // Built once, on the first call. The comparison is case-sensitive and takes the whole string,
    // so "orgs" passes while "Orgs", "public.orgs" and the "default" of noTable() do not.
    static const QStringList tables{
        QStringLiteral("districts"), QStringLiteral("regions"), QStringLiteral("positions"),
        QStringLiteral("orgs"), QStringLiteral("org_info"), QStringLiteral("pay_type"),
        QStringLiteral("checkout_formulas"), QStringLiteral("checkout_formulas_periods"),
        QStringLiteral("rates"), QStringLiteral("rooms"), QStringLiteral("rate_room_mappings"),
        QStringLiteral("extra_usl"), QStringLiteral("property"), QStringLiteral("property_usl_mapping"),
        QStringLiteral("learning_progs"), QStringLiteral("streams"), QStringLiteral("groups"),
        QStringLiteral("users"), QStringLiteral("permission_nodes"), QStringLiteral("permissions"),
        QStringLiteral("user_org_mappings"), QStringLiteral("audit"), QStringLiteral("ph_person"),
        QStringLiteral("ph_person_passport"), QStringLiteral("ph_person_learn"),
        QStringLiteral("ph_person_work"), QStringLiteral("accommodation"), QStringLiteral("payments"),
        QStringLiteral("receipts"), QStringLiteral("paid_education_receipts"),
        QStringLiteral("transport_services_receipts"), QStringLiteral("receipt_num"),
        QStringLiteral("rate_filter_value")};
    return tables.contains(name);
}

QString SqlTables::quoted(const QString &name)
{
    // Asks the default connection's driver, even on a thread that has its own.
    return QSqlDatabase::database().driver()->escapeIdentifier(name, QSqlDriver::TableName);
}
