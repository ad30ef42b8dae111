#pragma once

#include "documents/report.h"

class ExtendedTextCursor;
class QTextCharFormat;

// The act by which a rented item of movable property is handed to the customer
// (form 1); the return act (form 2) is built from the same blocks.
class ActForm1Provider : public Report
{
public:
    explicit ActForm1Provider(QObject *parent = nullptr);

    void setTarget(int receiptId, int propertyId);

    void handle() override;

protected:
    enum class Form { HandOver, Return };

    ActForm1Provider(Form form, QObject *parent);

private:
    struct Act;

    // Reads the act once for both copies; false when the rental's receipt row is gone.
    bool read(Act &act) const;
    void writeCopy(ExtendedTextCursor &cursor, const Act &act) const;
    void writeParties(ExtendedTextCursor &cursor, const Act &act, const QTextCharFormat &normal) const;
    static void writeItem(ExtendedTextCursor &cursor, const Act &act, const QTextCharFormat &normal);
    void writeSignatures(ExtendedTextCursor &cursor, const Act &act, const QTextCharFormat &normal) const;

    Form form;
    int target = 0;
    int propertyTarget = 0;
};
