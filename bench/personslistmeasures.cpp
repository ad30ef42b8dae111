// The persons list window on the largest legal unit: opening it as at start
// (year filter) and unfiltered, one keystroke in its search box over the
// unfiltered list, and the memory the open unfiltered list keeps.

#include "measure.h"
#include "sample.h"

#include "card/personswidget.h"
#include "login/loginstatemanager.h"
#include "records/persons.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolBar>

#include <memory>

namespace {

using Bench::Sample;

// The one list window the timed measures share, kept between runs.
std::unique_ptr<PersonsWidget> &window()
{
    static std::unique_ptr<PersonsWidget> instance;
    return instance;
}

QToolBar *toolBar(PersonsWidget *list)
{
    return list->findChild<QToolBar *>(QStringLiteral("toolBar"));
}

QLineEdit *searchEdit()
{
    return toolBar(window().get())->findChild<QLineEdit *>(QStringLiteral("searchEdit"));
}

// A new list window of the sample's legal unit, shown; the year filter is on
// as at start, or off for every person of the unit.
std::unique_ptr<PersonsWidget> openList(bool yearFilter)
{
    LoginStateManager::instance()->setOrganizationInfo(OrganizationInfo(Sample::get().unit));
    auto list = std::make_unique<PersonsWidget>();
    list->resize(1600, 1000);
    list->show();
    const QList<QCheckBox *> boxes = toolBar(list.get())->findChildren<QCheckBox *>();
    // The year box is the strip's last.
    boxes.last()->setChecked(yearFilter);
    list->handleOpen();
    QApplication::processEvents();
    return list;
}

bool prepareList(bool yearFilter)
{
    if (!Bench::loadSample())
        return false;
    window() = openList(yearFilter);
    return true;
}

void releaseList()
{
    window().reset();
}

// What the open runs on the server: the list and the info window's entries.
QString openStatements(bool yearFilter)
{
    const QVariantMap unit{{QStringLiteral(":id"), Sample::get().unit}};
    QVariantMap list = unit;
    if (yearFilter)
        list.insert(QStringLiteral(":year"), Sample::get().today.year());
    return Bench::each(
        {Bench::withValues(Persons::listStatement(yearFilter ? Persons::ListScope::Year : Persons::ListScope::Unit),
                           list),
         Bench::withValues(Persons::infoStatement(), unit)});
}

const Bench::Goal openGoal{0, 0, 1.5};

const Bench::Registrar openAtStart({QStringLiteral("persons window: open, current year"),
    [] { return prepareList(true); }, [](int) { window()->handleOpen(); },
    [](int) { return openStatements(true); }, true, openGoal, releaseList});

const Bench::Registrar openUnfiltered({QStringLiteral("persons window: open, all"),
    [] { return prepareList(false); }, [](int) { window()->handleOpen(); },
    [](int) { return openStatements(false); }, true, openGoal, releaseList});

// One key as a person types it, up to the view having taken the filtered rows.
void typeKey(const QString &text)
{
    QLineEdit *edit = searchEdit();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(edit, &release);
    QApplication::processEvents();
}

// A surname the generated data holds often; each run types one of its letters after the first.
const QString word = QStringLiteral("андреева");

const Bench::Registrar firstKey({QStringLiteral("persons window: first search key"),
    [] { return prepareList(false); }, [](int) { typeKey(QStringLiteral("а")); }, {}, true, {50, 0, 0},
    releaseList,
    // Each run starts from the freshly loaded list, as after opening it.
    [](int) {
        searchEdit()->clear();
        window()->handleUpdate();
        QApplication::processEvents();
    }});

int position(int run)
{
    return 1 + run % (word.size() - 1);
}

const Bench::Registrar laterKey({QStringLiteral("persons window: later search key"),
    [] { return prepareList(false); }, [](int run) { typeKey(word.mid(position(run), 1)); }, {}, true,
    {16, 0, 0}, releaseList,
    [](int run) {
        searchEdit()->setText(word.left(position(run)));
        QApplication::processEvents();
    }});

const Bench::ReadingRegistrar memory({QStringLiteral("persons window: memory, all"), Bench::loadSample,
    [] {
        const double before = Bench::residentMb();
        const std::unique_ptr<PersonsWidget> list = openList(false);
        return Bench::residentMb() - before;
    },
    QStringLiteral("MB"), 150});

} // namespace
