// The login among the generated data's hundred users with passwords, and one
// person's write from the registration card, which the server checks and
// journals, also with the person's texts at their bounds.

#include "benchuser.h"
#include "boundtexts.h"
#include "measure.h"
#include "sample.h"

#include "card/personregistrationcardwindow.h"
#include "data/safesqlquery.h"
#include "login/loginstatemanager.h"
#include "records/persons.h"

#include <QLineEdit>

#include <memory>
#include <optional>

namespace {

using Bench::Sample;

constexpr int generatedUsers = 100;

// The generated users log in with "касса-<n>".
QString passwordOf(int run)
{
    return QStringLiteral("касса-%1").arg(1 + run % generatedUsers);
}

bool usersHoldPasswords()
{
    SafeSqlQuery query;
    return Bench::loadSample() && query.safeExec(QStringLiteral("select count(*) from users where pass is not null"))
           && query.next() && query.value(0).toInt() >= generatedUsers;
}

// The whole login as the dialog asks for it: the server's check and session,
// the user read and the rights loaded for the menus.
const Bench::Registrar login({QStringLiteral("login: one of a hundred users"), usersHoldPasswords,
    [](int run) { LoginStateManager::instance()->login(passwordOf(run)); },
    [](int run) {
        return Bench::each({Bench::withValues(QStringLiteral("call login(:password, null, null)"),
                                              {{QStringLiteral(":password"), passwordOf(run)}}),
                            // The user's row by its id, as the program reads it.
                            QStringLiteral("select * from users where id = (select max(id) from users)")});
    },
    true, {300, 0, 0}, {}, {}, [](int) { LoginStateManager::instance()->logout(); }});

// The card's OK on a stored person whose phone was changed: the person and its
// side rows written (each statement checked by the server, the changed row
// journalled) and the card's panels read again. The phone is put back after
// each run, untimed. Again with every text of the person at its bound.
std::unique_ptr<BenchUser> registrar;
std::unique_ptr<PersonRegistrationCardWindow> card;
std::optional<Person> shown;

const Bench::Measure cardWriteMeasure{QStringLiteral("card: one person's write (OK)"),
    [] {
        if (!Bench::loadSample())
            return false;
        registrar = std::make_unique<BenchUser>(QStringList{QStringLiteral("ph_person")});
        card = std::make_unique<PersonRegistrationCardWindow>();
        return registrar->isLoggedIn();
    },
    [](int) { card->write(); }, {}, false, {30, 0, 0},
    [] {
        card.reset();
        registrar.reset();
    },
    [](int run) {
        shown = Persons::instance()->byId(Sample::get().person(run), true);
        if (!shown)
            return;
        card->setPerson(*shown);
        auto *phone = Bench::part<QLineEdit>(card.get(), QStringLiteral("phoneLineEdit"));
        const QString extension = QStringLiteral(" доб. 1");
        // Within the field's length: a phone at its bound ends in the extension instead.
        phone->setText(phone->text().left(phone->maxLength() - extension.size()) + extension);
    },
    [](int) {
        if (shown)
            Persons::instance()->update(*shown);
    }};

const Bench::Registrar cardWrite(cardWriteMeasure);

const Bench::Registrar cardWriteAtBounds(Bench::withBoundTexts(cardWriteMeasure));

} // namespace
