// The persons list window on the largest legal unit: opening it as at start
// (year filter) and unfiltered, one keystroke in its search box over the
// unfiltered list, and the memory the open unfiltered list keeps; the
// unfiltered ones again with every text the list shows at its bound.

#include "boundtexts.h"
#include "measure.h"
#include "sample.h"

#include "card/personswidget.h"
#include "login/loginstatemanager.h"
#include "records/persons.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

#include <memory>

namespace {

using Bench::Sample;

// The one list window the timed measures share, kept between runs.
std::unique_ptr<PersonsWidget> &window()
{
    static std::unique_ptr<PersonsWidget> instance;
    return instance;
}

QLineEdit *searchEdit()
{
    return Bench::part<QLineEdit>(window().get(), QStringLiteral("searchEdit"));
}

// A new list window of the sample's legal unit, shown and not yet opened; the
// year filter is on as at start, or off for every person of the unit.
std::unique_ptr<PersonsWidget> newList(bool yearFilter)
{
    LoginStateManager::instance()->setOrganizationInfo(OrganizationInfo(Sample::get().unit));
    auto list = std::make_unique<PersonsWidget>();
    list->resize(1600, 1000);
    list->show();
    auto *year = Bench::part<QCheckBox>(list.get(), QStringLiteral("yearCheckBox"));
    // Set as the window is made, it loads nothing yet.
    const QSignalBlocker quiet(year);
    year->setChecked(yearFilter);
    QApplication::processEvents();
    return list;
}

// The same window opened, as its tab opens it.
std::unique_ptr<PersonsWidget> openList(bool yearFilter)
{
    auto list = newList(yearFilter);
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

// Each run opens a new window, as the tab opens it; the window is made before
// the run and closed after it, untimed.
Bench::Measure openMeasure(const QString &name, bool yearFilter)
{
    Bench::Measure measure{name, Bench::loadSample, [](int) { window()->handleOpen(); },
                           [yearFilter](int) { return openStatements(yearFilter); }, true, openGoal, releaseList};
    measure.before = [yearFilter](int) { window() = newList(yearFilter); };
    measure.undo = [](int) { releaseList(); };
    return measure;
}

const Bench::Registrar openAtStart(openMeasure(QStringLiteral("persons window: open, current year"), true));

const Bench::Registrar openUnfiltered(openMeasure(QStringLiteral("persons window: open, all"), false));

const Bench::Registrar openUnfilteredAtBounds(
    Bench::withBoundTexts(openMeasure(QStringLiteral("persons window: open, all"), false)));

// The open window loaded again by its "Обновить": the open's work and the
// freeing of the list it replaces.
const Bench::Registrar refreshUnfiltered({QStringLiteral("persons window: refresh, all"),
    [] { return prepareList(false); },
    [](int) {
        Bench::part<QAction>(window().get(), QStringLiteral("actionUpdate"))->trigger();
        QApplication::processEvents();
    },
    [](int) { return openStatements(false); }, true, openGoal, releaseList});

QCheckBox *yearBox()
{
    return Bench::part<QCheckBox>(window().get(), QStringLiteral("yearCheckBox"));
}

// The year filter turned off over the open year's list: the unit's whole list
// replaces it. The year's list comes back after each run, untimed.
const Bench::Registrar yearFilterOff({QStringLiteral("persons window: year filter off, all"),
    [] { return prepareList(true); },
    [](int) {
        yearBox()->setChecked(false);
        QApplication::processEvents();
    },
    [](int) {
        return Bench::withValues(Persons::listStatement(Persons::ListScope::Unit),
                                 {{QStringLiteral(":id"), Sample::get().unit}});
    },
    true, openGoal, releaseList, {},
    [](int) {
        yearBox()->setChecked(true);
        QApplication::processEvents();
    }});

// One key as a person types it, up to the view having taken the filtered rows.
void typeKey(const QString &text)
{
    Bench::typeKey(searchEdit(), text);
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

const Bench::Measure laterKeyMeasure{QStringLiteral("persons window: later search key"),
    [] { return prepareList(false); }, [](int run) { typeKey(word.mid(position(run), 1)); }, {}, true,
    {16, 0, 0}, releaseList,
    [](int run) {
        searchEdit()->setText(word.left(position(run)));
        QApplication::processEvents();
    }};

const Bench::Registrar laterKey(laterKeyMeasure);

const Bench::Registrar laterKeyAtBounds(Bench::withBoundTexts(laterKeyMeasure));

const Bench::Reading memoryReading{QStringLiteral("persons window: memory, all"), Bench::loadSample,
    [] {
        const double before = Bench::residentMb();
        const std::unique_ptr<PersonsWidget> list = openList(false);
        return Bench::residentMb() - before;
    },
    QStringLiteral("MB"), 150};

const Bench::ReadingRegistrar memory(memoryReading);

const Bench::ReadingRegistrar memoryAtBounds(Bench::withBoundTexts(memoryReading));

} // namespace
