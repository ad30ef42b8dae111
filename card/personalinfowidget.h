#pragma once

#include "services/cardpanel.h"

#include <memory>

namespace Ui {
class PersonalInfoWidget;
}

// The card's form of a person's identity, document, work and study. It reads
// the database only to reload its person and to find a workplace by code.
class PersonalInfoWidget : public CardPanel
{
    Q_OBJECT

public:
    explicit PersonalInfoWidget(QWidget *parent = nullptr);
    ~PersonalInfoWidget() override;

    // Reloads the person; a vanished one becomes new with the fields kept.
    void refresh() override;
    // The held person updated from the fields.
    Person getPerson();
    bool isSensitiveInfoVisible() const { return sensitiveInfoVisible; }
    void setSensitiveInfoVisible(bool value);

signals:
    void writePossibleUpdated(bool possible);

public slots:
    void updateOrganization();
    void updateStreamInfo();
    void toggleSensitiveInfoVisibility();
    void fixTextRegister();
    void selectOrganizationByCode(const QString &code);

protected:
    // Return and Enter move on as Tab does; the line and date edits ignore them.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showPerson() override;
    void clearShown() override;
    void setupFields();
    void checkName(const QString &text);
    void setDocumentFields(const std::optional<PersonDocument> &document);

    std::unique_ptr<Ui::PersonalInfoWidget> ui;
    bool sensitiveInfoVisible = true;
};
