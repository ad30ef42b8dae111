/*
 * Shows one held person in a form and writes the form back into that same person. Every load runs
 * through setupFields(), which also hides the document data again; getPerson() goes the other way
 * and leaves what the form does not show as it was read. An id of -1 marks a person not yet
 * stored: it decides how dates are read, whether refresh() reads anything and who becomes admin.
 * The selectors drive the label and code beside them, and each change of the name announces
 * whether it is complete enough to write.
 */
#include "card/personalinfowidget.h"
#include "ui_personalinfowidget.h"

#include "data/organizations.h"
#include "framework/loginverificationdialog.h"
#include "login/loginstatemanager.h"
#include "platform/messages.h"
#include "records/persons.h"

#include <QIntValidator>
#include <QKeyEvent>

#include <limits>

namespace {

const QDate emptyDate(1900, 1, 1);

// No date shows as the empty date, as on a new card, and reads back as none:
// a date field keeps what it showed when handed none.
QDate shownDate(const QDate &date)
{
    return date.isValid() ? date : emptyDate;
}

// A stored person without a date keeps none while the field shows the empty
// date; a new person, or a date typed, stores what the field shows.
QDate typedDate(const QDateEdit *field, const QDate &stored, bool stillStored)
{
    // A stored person without a date whose field reads 1900-01-01 gives back a null date; a stored
    // 1900-01-01 is a valid date and comes back unchanged.
    const bool untouched = stillStored && !stored.isValid() && field->date() == emptyDate;
    return untouched ? QDate() : field->date();
}

QString defaultDocumentType()
{
    return QStringLiteral("Паспорт гражданина РФ");
}

QStringList nameParts(const QString &text)
{
    // simplified() trims the ends and joins runs of blanks, so no part is empty unless the text
    // is: splitting an empty text still gives one empty part, which the callers have to allow for.
    return text.simplified().split(QLatin1Char(' '));
}

} // namespace

PersonalInfoWidget::PersonalInfoWidget(QWidget *parent)
    : CardPanel(parent)
    , ui(std::make_unique<Ui::PersonalInfoWidget>())
{
    ui->setupUi(this);
    ui->externalIdLineEdit->setValidator(
        new QIntValidator(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), this));

    connect(ui->streamSelector, &AbstractSelectorEdit::selectionChanged, this,
            &PersonalInfoWidget::updateStreamInfo);
    connect(ui->organizationSelector, &AbstractSelectorEdit::selectionChanged, this,
            &PersonalInfoWidget::updateOrganization);
    connect(ui->togglePassportButton, &QPushButton::clicked, this,
            &PersonalInfoWidget::toggleSensitiveInfoVisibility);
    // editingFinished comes from the user, not from setText(), so fixTextRegister() does not set
    // itself off again; its setText() does pass through checkName() when the text changes.
    connect(ui->fioLineEdit, &QLineEdit::editingFinished, this, &PersonalInfoWidget::fixTextRegister);
    connect(ui->fioLineEdit, &QLineEdit::textChanged, this, &PersonalInfoWidget::checkName);
    connect(ui->organizationCodeLineEdit, &QLineEdit::editingFinished, this,
            [this] { selectOrganizationByCode(ui->organizationCodeLineEdit->text()); });
}

PersonalInfoWidget::~PersonalInfoWidget() = default;

// Three words or more make a name complete: two words give false, a third one true, and blanks
// typed after the second change nothing.
void PersonalInfoWidget::checkName(const QString &text)
{
    if (text.isEmpty()) {
        emit writePossibleUpdated(false);
        return;
    }
    emit writePossibleUpdated(nameParts(text).size() > 2);
}

void PersonalInfoWidget::clearShown()
{
    ui->externalIdLineEdit->clear();
    ui->fioLineEdit->clear();
    ui->genderComboBox->setCurrentIndex(0);
    ui->birthDateEdit->setDate(emptyDate);
    ui->phoneLineEdit->clear();
    ui->commentsLineEdit->clear();
    ui->passportAddressLineEdit->clear();
    setDocumentFields(std::nullopt);
    ui->streamSelector->clear();
    ui->curriculumLabel->clear();
    ui->organizationSelector->clear();
    ui->positionSelector->clear();
    setSensitiveInfoVisible(true);
    // clear() on a name already empty sends no textChanged, so the listeners are told here in any
    // case.
    emit writePossibleUpdated(false);
}

void PersonalInfoWidget::setDocumentFields(const std::optional<PersonDocument> &document)
{
    ui->passportTypeLineEdit->setText(document ? document->getType() : defaultDocumentType());
    ui->passportNumberLineEdit->setText(document ? document->getNumber() : QString());
    ui->passportSeriesLineEdit->setText(document ? document->getSeries() : QString());
    ui->passportWhoLineEdit->setText(document ? document->getWho() : QString());
    ui->passportDateEdit->setDate(shownDate(document ? document->getDate() : QDate()));
}

void PersonalInfoWidget::showPerson()
{
    setupFields();
}

void PersonalInfoWidget::setupFields()
{
    const std::optional<int> externalId = person.getExternalId();
    if (externalId)
        ui->externalIdLineEdit->setText(QString::number(*externalId));
    else
        ui->externalIdLineEdit->clear();
    ui->fioLineEdit->setText(person.getFio());
    ui->birthDateEdit->setDate(shownDate(person.getBirthDate()));
    ui->phoneLineEdit->setText(person.getPhone());
    // Index 0 stands for a true gender and 1 for false; getPerson() reads it back by the same
    // rule, so the order of the box's items matters.
    ui->genderComboBox->setCurrentIndex(person.getGender() ? 0 : 1);
    ui->commentsLineEdit->setText(person.getComments());
    ui->passportAddressLineEdit->setText(person.getAddress());
    setDocumentFields(person.getDocument());
    ui->streamSelector->setSelected(person.getStream());
    ui->organizationSelector->setSelected(person.getWork());
    ui->positionSelector->setSelected(person.getPosition());
    setSensitiveInfoVisible(false);
}

void PersonalInfoWidget::refresh()
{
    if (person.getId() == -1)
        return;
    const Persons::Lookup lookup = Persons::instance()->lookUp(person.getId(), true);
    if (lookup.person) {
        // Input not yet written is lost here: the fields are filled from the row just read.
        person = *lookup.person;
        setupFields();
        return;
    }
    // A failed read has shown its own box; only a row that is gone makes the person new.
    if (lookup.failed)
        return;
    // With id -1 the next getPerson() hands over a new person, with dates as the fields show them
    // and the logged-in user as admin.
    person.setId(-1);
    Messages::warning(this, QStringLiteral("Внимание"),
                      QStringLiteral("Текущее физ. лицо было удалено или не существовало. "
                                     "Сохранение приведёт к созданию нового физ. лица."));
}

// Works on the held person, not on a copy, so the typed values stay in it after the call even if
// the write then fails.
Person PersonalInfoWidget::getPerson()
{
    // A field of fewer than three words keeps the stored parts it lacks; an
    // empty field keeps all three. The words after the first name are the
    // patronymic, of two words in "Гасан оглы" or "Рашид кызы".
    QStringList parts = nameParts(ui->fioLineEdit->text());
    // An empty field yields one empty part; without this it would overwrite the surname with
    // nothing.
    parts.removeAll(QString());
    if (parts.size() > 0)
        person.setSurname(parts.at(0));
    if (parts.size() > 1)
        person.setName(parts.at(1));
    // Of four words A B C D, A is the surname, B the name and "C D" the secondary name.
    if (parts.size() > 2)
        person.setSecondaryName(parts.mid(2).join(QLatin1Char(' ')));
    const bool stored = person.getId() != -1;
    person.setBirthDate(typedDate(ui->birthDateEdit, person.getBirthDate(), stored));
    person.setPhone(ui->phoneLineEdit->text());
    person.setComments(ui->commentsLineEdit->text());

    PersonDocument document;
    document.setSeries(ui->passportSeriesLineEdit->text());
    document.setNumber(ui->passportNumberLineEdit->text());
    document.setType(ui->passportTypeLineEdit->text());
    document.setWho(ui->passportWhoLineEdit->text());
    // Taken before setDocument() below replaces it: its date tells whether the empty date in the
    // field means none.
    const std::optional<PersonDocument> storedDocument = person.getDocument();
    document.setDate(typedDate(ui->passportDateEdit, storedDocument ? storedDocument->getDate() : QDate(), stored));
    person.setDocument(document);

    person.setAddress(ui->passportAddressLineEdit->text());
    person.setGender(ui->genderComboBox->currentIndex() == 0);
    person.setStream(ui->streamSelector->selected);
    person.setWork(ui->organizationSelector->selected);
    person.setPosition(ui->positionSelector->selected);
    const QString externalId = ui->externalIdLineEdit->text();
    if (externalId.isEmpty())
        person.setExternalId(std::nullopt);
    else
        person.setExternalId(externalId.toInt());
    // Only a new person gets the logged-in user as admin; an edit keeps the one it was read with.
    if (person.getId() == -1)
        person.setAdmin(LoginStateManager::instance()->getLoggedUser());
    return person;
}

// Hidden fields are disabled too, so masked text cannot be changed unseen; the type and the date
// are only disabled and stay readable. text() returns the real text under any echo mode, so
// getPerson() works while the data is hidden.
void PersonalInfoWidget::setSensitiveInfoVisible(bool value)
{
    sensitiveInfoVisible = value;
    const QList<QWidget *> fields{ui->passportTypeLineEdit,   ui->passportDateEdit,
                                  ui->passportSeriesLineEdit, ui->passportNumberLineEdit,
                                  ui->passportWhoLineEdit,    ui->passportAddressLineEdit};
    for (QWidget *field : fields)
        field->setEnabled(value);
    const QLineEdit::EchoMode mode = value ? QLineEdit::Normal : QLineEdit::Password;
    const QList<QLineEdit *> masked{ui->passportSeriesLineEdit, ui->passportNumberLineEdit,
                                    ui->passportWhoLineEdit, ui->passportAddressLineEdit};
    for (QLineEdit *field : masked)
        field->setEchoMode(mode);
}

// Hiding is immediate, while showing needs the login dialog accepted; cancelling it leaves the
// fields hidden.
void PersonalInfoWidget::toggleSensitiveInfoVisibility()
{
    if (sensitiveInfoVisible) {
        setSensitiveInfoVisible(false);
        return;
    }
    LoginVerificationDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        setSensitiveInfoVisible(true);
}

// Raises the first letter of each word and leaves the rest as typed: "aB cD" becomes "AB CD ".
// nameParts() trims the blank left after the last word.
void PersonalInfoWidget::fixTextRegister()
{
    QString result;
    for (const QString &part : nameParts(ui->fioLineEdit->text())) {
        if (!part.isEmpty()) {
            if (part.at(0).category() == QChar::Letter_Uppercase)
                result += part;
            else
                result += part.at(0).toUpper() + part.mid(1);
        }
        result += QLatin1Char(' ');
    }
    ui->fioLineEdit->setText(result);
}

// A code that finds nothing is not left standing: updateOrganization() puts back the code of the
// organization still picked, or a blank.
void PersonalInfoWidget::selectOrganizationByCode(const QString &code)
{
    std::optional<Organization> found = Organizations::instance()->byCode(code, false);
    if (found) {
        ui->organizationSelector->setSelected(std::move(found));
        return;
    }
    updateOrganization();
}

// An organization without a code shows a blank. setText() sends no editingFinished, so this starts
// no new search by code.
void PersonalInfoWidget::updateOrganization()
{
    const std::optional<Organization> &picked = ui->organizationSelector->selected;
    ui->organizationCodeLineEdit->setText(picked ? picked->getCode().value_or(QString()) : QString());
}

void PersonalInfoWidget::updateStreamInfo()
{
    const std::optional<Stream> &picked = ui->streamSelector->selected;
    if (!picked) {
        ui->curriculumLabel->clear();
        return;
    }
    const Curriculum program = picked->getProgram();
    ui->curriculumLabel->setText(program.getName() + QStringLiteral(" (") + QString::number(program.getValue())
                                 + QStringLiteral(" ч.)"));
}

void PersonalInfoWidget::keyPressEvent(QKeyEvent *event)
{
    // Key_Return is the main key and Key_Enter the one on the keypad.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        focusNextChild();
    QWidget::keyPressEvent(event);
}
