#pragma once

#include "data/repository.h"
#include "data/resultrows.h"
#include "records/person.h"
#include "records/personinfoentry.h"
#include "records/personviewentry.h"

#include <QDate>

// The registered persons with their side rows (document, study, work), the
// persons list rows and the info messages. Writes are all or nothing.
class Persons : public Repository<Person>, public Singleton<Persons>
{
public:
    // A look-up that tells "no such person" from "the read failed".
    struct Lookup
    {
        std::optional<Person> person;
        bool failed = false;
    };

    // Public: the receipt repositories read person blocks of their joined rows with it.
    Person fromQuery(QSqlQuery &query, int start) const override;
    // Without a key of the caller's: a key of the write's own.
    bool create(Person &person) const override;
    bool update(Person &person) const override;
    // The write carries the caller's key, kept until the write is settled: a
    // key whose write stored the same already stores nothing again, and the
    // person as stored (by that write and since) is given back, as after a
    // write; one whose write stored other values stores nothing and says so
    // (StoredOtherwise, no box shown).
    WriteOutcome create(Person &person, const WriteKey &key) const;
    WriteOutcome update(Person &person, const WriteKey &key) const;
    // What a write of the person stores, its side rows with it: a new one's
    // or, with its id, an edit's.
    static WriteContent content(const Person &person);
    // Refuses, in a box that says what still holds the person, a person with stays,
    // payments or receipts; nothing is sent to delete then.
    bool removeById(int id) const override;
    std::optional<Person> byId(int id, bool loadRelations) const override;
    QList<Person> all(bool loadRelations) const override;
    QString getName() const override;

    Lookup lookUp(int id, bool loadRelations) const;

    QList<PersonViewEntry> fetchView(const OrganizationInfo &org) const;
    QList<PersonViewEntry> fetchView(QDate date, const OrganizationInfo &org) const;
    QList<PersonViewEntry> fetchView(int year, const OrganizationInfo &org) const;
    // None when the read failed (its box has said why).
    std::optional<QList<PersonInfoEntry>> getInfo(const OrganizationInfo &org) const;

    // Draws a bill number into the person; it is stored by the person's next write.
    bool assignBillNumber(Person &person) const;

    // The statements of the list reads (":id" the legal unit, ":dat" the date,
    // ":year" the year), for comparing them with the server's own time.
    enum class ListScope { Unit, Date, Year };
    static QString listStatement(ListScope scope);
    // The statement of the info entries (":id" the legal unit).
    static QString infoStatement();
    // The list of the scope: the legal unit's, the date's or the date's year's.
    QList<PersonViewEntry> fetchView(ListScope scope, const OrganizationInfo &org, QDate date) const;
    // A list read in steps (BackgroundRead): the values of the scope's
    // statement, and what takes its rows into the entries as they arrive.
    static QVariantMap listValues(ListScope scope, const OrganizationInfo &org, QDate date);
    static ResultRows::RowTaker viewEntryTaker(QList<PersonViewEntry> &entries);

private:
    WriteOutcome create(Person &person, const WriteKey &key, Transaction::KeyKept kept) const;
    WriteOutcome update(Person &person, const WriteKey &key, Transaction::KeyKept kept) const;
    // The person a stored write of the key made or wrote, read as stored now.
    bool takeStored(Person &person, std::optional<int> id) const;
    static QVariantMap personBindings(const Person &person);
    static QVariantMap documentBindings(int personId, const PersonDocument &document);
    static QVariantMap studyBindings(int personId, const Person &person);
    static QVariantMap workBindings(int personId, const Person &person);
    static bool writeSideRows(const Person &person, int personId, SafeSqlQuery &document, SafeSqlQuery &study,
                              SafeSqlQuery &work, bool upsert);

    PersonDocument docFromQuery(QSqlQuery &query, int start) const;
    static PersonViewEntry viewEntryFromRow(const ResultRows &rows, int row);
    PersonInfoEntry infoEntryFromQuery(QSqlQuery &query, int start) const;
    // The person of a joined row with the referenced records of its blocks.
    Person withRelations(QSqlQuery &query) const;
};
