/*
 * Settles what happens when a key turns out stored with other values than the input holds.
 * chooseOver() asks through storeOver(), then either rejects the dialog or prepares the key and
 * `over` for another try by the caller.
 */
#include "framework/keptwrite.h"

#include "data/commitoutcome.h"
#include "platform/messages.h"

#include <QStringList>

void KeptKey::renew()
{
    current.renew();
    // The number drawn belongs to the old key's write and must not go out under the new one.
    drawn.reset();
}

// Empty both when no stored write is given for the key and when the one given carries no result.
std::optional<int> KeptKey::made() const
{
    const std::optional<CommitOutcome::Stored> answer = CommitOutcome::stored(current);
    return answer ? answer->result : std::nullopt;
}

bool KeptKey::chooseOver(DialogWithValidation *dialog, const std::optional<WriteContent> &stored,
                         const WriteContent &typed, const std::optional<Row> &storedRow, Gone gone)
{
    if (!storeOver(dialog, stored, typed, closesDialog(), gone)) {
        dialog->reject();
        return false;
    }
    // The old key is already taken by the stored write, so a retry under it would be refused
    // again.
    renew();
    // A stored row gone since takes the input as a new row (or the edit's refusal).
    if (storedRow)
        over = storedRow;
    return true;
}

QString KeptKey::closesDialog()
{
    return QStringLiteral("«Нет» оставит сохранённое как есть и закроет окно.");
}

bool KeptKey::storeOver(QWidget *parent, const std::optional<WriteContent> &stored, const WriteContent &typed,
                        const QString &dropped, Gone gone)
{
    const QString title = QStringLiteral("Запись уже сохранена");
    const QString told = QStringLiteral("Эта запись уже сохранена с другими данными: первая попытка дошла до сервера, "
                                        "а введённое после неё не сохранено.\n\n");
    // An edit without its row leaves nothing to choose, so this is a plain warning and counts as a
    // refusal.
    if (!stored && gone == Gone::NothingToEdit) {
        Messages::warning(parent, title,
                          told + QStringLiteral("Сохранённая запись с тех пор удалена, и изменить её нельзя."));
        return false;
    }
    // Stays as it is only for an addition whose stored row is gone; a stored row replaces it
    // below.
    QString shown = QStringLiteral("Сохранённая запись с тех пор удалена.\n\nСохранить введённое как новую запись?");
    if (stored) {
        const QStringList differences = stored->differences(typed);
        // No visible difference does not mean equal contents, so the user is still asked.
        shown = (differences.isEmpty()
                     ? QStringLiteral("Видимые поля совпадают; отличаются данные, которых окно не показывает.")
                     : QStringLiteral("Сохранено — введено:\n") + differences.join(QLatin1Char('\n')))
            + QStringLiteral("\n\nСохранить введённое, изменив сохранённую запись?");
    }
    // Any answer other than Yes drops the input.
    return Messages::question(parent, title, told + shown + QLatin1Char(' ') + dropped,
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes;
}
