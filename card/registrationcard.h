#pragma once

#include "documents/report.h"

#include <QString>
#include <QTextDocument>

#include <memory>

// The printed registration card of one person followed by the person's consent
// to the processing of personal data, as one document read fresh from the
// database at the moment of printing.
class RegistrationCard : public Report
{
public:
    explicit RegistrationCard(QObject *parent = nullptr);

    void setTarget(int personId);

    // Builds the card of the target person and shows it on the card's page.
    void handle() override;

    // A person id without a row gives the static texts with empty values.
    static std::unique_ptr<QTextDocument> build(int personId);

    // Screen resolution, portrait, margins 15 / 10 / 15 / 10 mm.
    static PrintPreview::Page page();

    // The registering user's name as signed: "Петрова А.В." signs "А.В. Петрова".
    static QString responsibleName(const QString &fullName);
    // The person's name as signed: "Иванов Иван Иванович" signs "И.И. Иванов";
    // a missing name or patronymic gives no initial.
    static QString shortName(const QString &fullName);

private:
    int target = 0;
};
