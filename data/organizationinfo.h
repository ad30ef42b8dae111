/*
 * Keeps one row of org_info in memory and shows it to generic code by field number.
 * OrganizationInfos builds it from a query and turns it back into bound values for a write. All
 * fields but the id are plain texts, so a null read from the database and an empty text look alike
 * here.
 */
#pragma once

#include "data/columntable.h"
#include "data/object.h"
#include "data/versionedrow.h"

// One of the institution's own legal units.
class OrganizationInfo : public Object, public VersionedRow
{
public:
    // The order in which fields are shown, full name before short name, which differs from the
    // stored order. The column table lists its headers in this same order, and ColumnCount has to
    // stay last to equal their number.
    enum Column { Id, FullName, Name, UslName, Addr1, Addr2, Inn, Kpp, Comment, Contact, ColumnCount };
    static const ColumnTable &columns();

    OrganizationInfo();
    explicit OrganizationInfo(int id);
    // Takes the texts in stored order, not in that of the enum.
    OrganizationInfo(const QString &name, const QString &addr1, const QString &addr2, const QString &inn,
                     const QString &kpp, const QString &comment, const QString &fullName,
                     const QString &contact, const QString &uslName, int id);

    int getFieldCount() const override;
    QVariant getField(int index, int role) const override;
    QString getFieldName(int index) const override;

    int getId() const { return id; }
    void setId(int value) { id = value; }
    QString getName() const { return name; }
    void setName(const QString &value) { name = value; }
    QString getAddr1() const { return addr1; }
    void setAddr1(const QString &value) { addr1 = value; }
    QString getAddr2() const { return addr2; }
    void setAddr2(const QString &value) { addr2 = value; }
    QString getInn() const { return inn; }
    void setInn(const QString &value) { inn = value; }
    QString getKpp() const { return kpp; }
    void setKpp(const QString &value) { kpp = value; }
    QString getComment() const { return comment; }
    void setComment(const QString &value) { comment = value; }
    QString getFullName() const { return fullName; }
    void setFullName(const QString &value) { fullName = value; }
    QString getContact() const { return contact; }
    void setContact(const QString &value) { contact = value; }
    QString getUslName() const { return uslName; }
    void setUslName(const QString &value) { uslName = value; }

private:
    // Stays -1 until an id is given by a constructor or setId.
    int id = -1;
    QString name;
    QString addr1;
    QString addr2;
    QString inn;
    QString kpp;
    QString comment;
    QString fullName;
    QString contact;
    QString uslName;
};
