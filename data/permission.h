/*
 * Keeps one user's read and write flags for a node in memory, with an id and a description; the
 * setters store values without checking them.
 */
#pragma once

#include "data/object.h"
#include "data/user.h"

// One right of a user on a permission node. Not shown through the field protocol.
class Permission : public Object
{
public:
    Permission();

    int getFieldCount() const override;
    QVariant getField(int index, int role) const override;
    QString getFieldName(int index) const override;

    int getId() const { return id; }
    void setId(int value) { id = value; }
    // Returns a copy, so a changed user has to be handed back through setUser.
    User getUser() const { return user; }
    void setUser(const User &value) { user = value; }
    QString getNode() const { return node; }
    void setNode(const QString &value) { node = value; }
    bool getRead() const { return read; }
    void setRead(bool value) { read = value; }
    bool getWrite() const { return write; }
    void setWrite(bool value) { write = value; }
    QString getDescription() const { return description; }
    void setDescription(const QString &value) { description = value; }

private:
    int id = -1;
    User user;
    QString node;
    // Both rights start as denied until a setter grants them.
    bool read = false;
    bool write = false;
    QString description;
};
