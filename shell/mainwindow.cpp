#include "shell/mainwindow.h"

#include "platform/installer.h"
#include "platform/messages.h"
#include "data/connectionfailure.h"
#include "data/organizationinfos.h"
#include "data/session.h"
#include "data/users.h"
#include "card/personswidget.h"
#include "editors/checkoutformulawidget.h"
#include "editors/curriculumsimportdialog.h"
#include "editors/curriculumswidget.h"
#include "editors/districtswidget.h"
#include "editors/extraserviceswidget.h"
#include "editors/organizationinfowidget.h"
#include "editors/organizationswidget.h"
#include "editors/paytypeswidget.h"
#include "editors/positionswidget.h"
#include "editors/propertywidget.h"
#include "editors/rateswidget.h"
#include "editors/receiptsnumerationdialog.h"
#include "editors/regionswidget.h"
#include "editors/roomswidget.h"
#include "editors/streamswidget.h"
#include "editors/userswidget.h"
#include "framework/listwindow.h"
#include "login/accessmanager.h"
#include "shell/auditexport.h"
#include "shell/auditexportfilter.h"
#include "shell/auditwidget.h"
#include "shell/connectionsettingsdialog.h"
#include "shell/filedownloader.h"
#include "shell/logindialog.h"
#include "login/loginstatemanager.h"
#include "platform/filedialogs.h"
#include "platform/settings.h"
#include "reports/cassreportprovider.h"
#include "reports/nightsreportprovider.h"
#include "reports/paideducationpaymentsreportprovider.h"
#include "reports/payerpaymentsreportprovider.h"
#include "reports/paymentsreportprovider.h"
#include "reports/phreportprovider.h"
#include "reports/roomsreportprovider.h"
#include "reports/routelistreportprovider.h"
#include "reports/svodcassreportprovider.h"
#include "reports/transportpaymentsreportprovider.h"
#include "reports/contractjournalwidget.h"
#include "reports/export1cwidget.h"
#include "reports/receiptjournalwidget.h"
#include "reports/rentjournalwidget.h"
#include "shell/updatesource.h"
#include "shell/versionchecker.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>

#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolBar>

#include <algorithm>
#include <functional>
#include <memory>
#include <type_traits>

namespace {

enum class Kind { Tab, Window, Dialog, Report, Command };

// What a menu entry opens: the object, built once by the main window, and what
// choosing the entry does with it. Both are empty while that window, dialog or
// report has not been built yet: the entry is then shown and gated but does nothing.
struct Target
{
    Kind kind;
    std::function<QObject *(QWidget *owner)> create;
    std::function<void(MainWindow *, QObject *)> run;
};

template<typename W = void>
Target tab()
{
    if constexpr (std::is_void_v<W>) {
        return {Kind::Tab, {}, {}};
    } else {
        return {Kind::Tab, [](QWidget *owner) -> QObject * { return new W(owner); },
                [](MainWindow *window, QObject *object) { window->openChild(static_cast<W *>(object)); }};
    }
}

// A window of its own, outside the tabs.
template<typename W = void>
Target ownWindow()
{
    if constexpr (std::is_void_v<W>) {
        return {Kind::Window, {}, {}};
    } else {
        return {Kind::Window, [](QWidget *owner) -> QObject * { return new W(owner); },
                [](MainWindow *, QObject *object) { static_cast<W *>(object)->show(); }};
    }
}

template<typename D = void>
Target dialog()
{
    if constexpr (std::is_void_v<D>) {
        return {Kind::Dialog, {}, {}};
    } else {
        return {Kind::Dialog, [](QWidget *owner) -> QObject * { return new D(owner); },
                [](MainWindow *, QObject *object) { static_cast<D *>(object)->exec(); }};
    }
}

template<typename R = void>
Target report()
{
    if constexpr (std::is_void_v<R>) {
        return {Kind::Report, {}, {}};
    } else {
        return {Kind::Report,
                [](QWidget *owner) -> QObject * {
                    auto *report = new R();
                    report->setParent(owner);
                    return report;
                },
                [](MainWindow *, QObject *object) { static_cast<R *>(object)->handle(); }};
    }
}

Target command(std::function<void(MainWindow &)> run = {})
{
    if (!run)
        return {Kind::Command, {}, {}};
    return {Kind::Command, {}, [run](MainWindow *window, QObject *) { run(*window); }};
}

// The right that enables an entry. A window's own permission node, where the
// window is built, takes the place of the one named here.
struct Gate
{
    enum class Right { None, Read, Write };

    static Gate none() { return {Right::None, QString()}; }
    static Gate read(const char *node) { return {Right::Read, QLatin1String(node)}; }
    static Gate write(const char *node) { return {Right::Write, QLatin1String(node)}; }

    Right right;
    QString node;
};

} // namespace

struct MainWindow::MenuEntry
{
    QAction *action;
    Target target;
    Gate gate;
    QObject *object = nullptr;
};

MainWindow *MainWindow::_instance = nullptr;

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui_MainWindow>())
{
    ui->setupUi(this);
    ui->mdiArea->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    // The persons list's card installs this window as its event filter while it is built.
    _instance = this;
    setWindowTitle(QStringLiteral("%1 v%2").arg(windowTitle(), QStringLiteral(DIVIVORED_VERSION)));

    buildToolBar();
    userLabel->setText(LoginStateManager::instance()->getLoggedUser().getFio());
    buildMenus();

    connect(changeUserButton, &QPushButton::clicked, this, &MainWindow::changeUser);
    connect(closeAction, &QAction::triggered, this, [this] { closeChild(nullptr); });
    connect(minimizeAction, &QAction::triggered, this, [this] { hideChild(nullptr); });
    connect(restoreAction, &QAction::triggered, this, [this] { restoreChild(nullptr); });
    connect(ui->mdiArea, &QMdiArea::subWindowActivated, this, &MainWindow::unhideChild);
    connect(organizationSelector, qOverload<int>(&QComboBox::currentIndexChanged),
            this, &MainWindow::updateSelectedOrganization);
    connect(LoginStateManager::instance(), &LoginStateManager::userChanged, this, &MainWindow::setUser);
    // Once the dialog that ended the session has closed.
    connect(LoginStateManager::instance(), &LoginStateManager::loggedOut, this, &MainWindow::logInAgain,
            Qt::QueuedConnection);
    // A session the server ended: the password again, as at a user switch.
    Session::setRenewal([this] { changeUser(); });
    // The program login's password changed on the server: the new one is asked
    // for over the window that needs the connection, which stays as it was.
    ConnectionFailure::setPasswordRenewal(&ConnectionSettingsDialog::renewRefusedPassword);

    applyRights(true);
    startUpdateChecks();
}

MainWindow::~MainWindow()
{
    Session::setRenewal({});
    ConnectionFailure::setPasswordRenewal({});
    if (_instance == this)
        _instance = nullptr;
}

MainWindow *MainWindow::instance()
{
    return _instance;
}

// The program ends with its main window, whatever closes it (the window
// manager's close among them): no other window still up, shown or minimized,
// keeps it running unseen with its connection open, and no box of a check
// still under way comes up after it.
void MainWindow::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        QCoreApplication::quit();
}

void MainWindow::buildToolBar()
{
    userLabel = new QLabel(ui->toolBar);
    userLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    userLabel->setLineWidth(1);
    userLabel->setStyleSheet(QStringLiteral("font-weight: bold"));
    ui->toolBar->addWidget(userLabel);

    changeUserButton = new QPushButton(QStringLiteral("Сменить пользователя"), ui->toolBar);
    ui->toolBar->addWidget(changeUserButton);

    organizationSelector = new QComboBox(ui->toolBar);
    organizationSelector->setMinimumWidth(200);
    ui->toolBar->addWidget(organizationSelector);

    auto *spacer = new QWidget(ui->toolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ui->toolBar->addWidget(spacer);

    minimizeAction = ui->toolBar->addAction(QStringLiteral("_"));
    restoreAction = ui->toolBar->addAction(QStringLiteral("="));
    closeAction = ui->toolBar->addAction(QStringLiteral("x"));
    updateToolBarActions();
}

// Every menu entry: what it opens and the right that enables it. A target
// without a class (tab(), report()) is a window not built yet; naming the class,
// as in tab<RatesWidget>(), connects it. The menus' own order is the form's:
// this table is in the order the objects are built, which is also the order in
// which "Обновить права" reapplies the gates, list windows first.
void MainWindow::buildMenus()
{
    entries = {
        // The list windows.
        {ui->district_subaction, tab<DistrictsWidget>(), Gate::read("districts")},
        {ui->region_subaction, tab<RegionsWidget>(), Gate::read("regions")},
        {ui->learning_subaction, tab<CurriculumsWidget>(), Gate::read("curriculums")},
        {ui->stream_subaction, tab<StreamsWidget>(), Gate::read("streams")},
        {ui->users_subaction, tab<UsersWidget>(), Gate::read("users")},
        {ui->positions_subaction, tab<PositionsWidget>(), Gate::read("positions")},
        {ui->rates_subaction, tab<RatesWidget>(), Gate::read("rates")},
        {ui->orgs_subaction, tab<OrganizationsWidget>(), Gate::read("orgs")},
        {ui->rooms_subaction, tab<RoomsWidget>(), Gate::read("rooms")},
        {ui->fl_subaction, tab<PersonsWidget>(), Gate::read("ph_person")},
        {ui->checkout_formula_subaction, tab<CheckoutFormulaWidget>(), Gate::read("count_hour")},
        {ui->pay_type_subaction, tab<PayTypesWidget>(), Gate::read("pay_type")},
        {ui->audit_subaction, tab<AuditWidget>(), Gate::read("audit")},
        {ui->orginfo_subaction, tab<OrganizationInfoWidget>(), Gate::read("org_info")},
        {ui->extra_usl_subaction, tab<ExtraServicesWidget>(), Gate::read("extra_usl")},
        {ui->property_subaction, tab<PropertyWidget>(), Gate::read("property")},
        // The 1C export and the journals.
        {ui->export1c_subaction, ownWindow<Export1CWidget>(), Gate::none()},
        {ui->receipt_journal_subaction, tab<ReceiptJournalWidget>(), Gate::none()},
        {ui->rent_subaction, tab<RentJournalWidget>(), Gate::none()},
        {ui->contract_registry_subaction, tab<ContractJournalWidget>(), Gate::none()},
        // The reports.
        {ui->reports_ph_list, report<PhReportProvider>(), Gate::none()},
        {ui->reports_rooms, report<RoomsReportProvider>(), Gate::none()},
        {ui->reports_payments, report<PaymentsReportProvider>(), Gate::write("payments_report")},
        {ui->reports_payments_paid_education, report<PaidEducationPaymentsReportProvider>(), Gate::none()},
        {ui->reports_cass, report<CassReportProvider>(), Gate::write("cass_report")},
        {ui->reports_payments_payer, report<PayerPaymentsReportProvider>(), Gate::none()},
        {ui->reports_nights, report<NightsReportProvider>(), Gate::none()},
        {ui->reports_cass_svod, report<SvodCassReportProvider>(), Gate::none()},
        {ui->reports_payments_transport, report<TransportPaymentsReportProvider>(), Gate::none()},
        {ui->reports_route_list, report<RouteListReportProvider>(), Gate::none()},
        // The dialogs.
        {ui->connection_subaction, dialog<ConnectionSettingsDialog>(), Gate::none()},
        {ui->numeration_subaction, dialog<ReceiptsNumerationDialog>(), Gate::read("numeration")},
        // What the main window runs itself.
        {ui->export_audit_subaction, command(&MainWindow::handleAuditExport), Gate::read("audit")},
        {ui->curriculum_import_subaction, command(&MainWindow::importCurriculums), Gate::write("curriculums")},
        {ui->check_updates_subaction, command([](MainWindow &window) { window.checkUpdates(true); }), Gate::none()},
        {ui->refresh_perms_subaction, command(&MainWindow::refreshPermissions), Gate::none()},
    };

    for (MenuEntry &entry : entries) {
        if (entry.target.create)
            build(entry);
        if (entry.target.run)
            connect(entry.action, &QAction::triggered, this, [this, action = entry.action] { runEntry(action); });
    }
}

void MainWindow::build(MenuEntry &entry)
{
    entry.object = entry.target.create(this);
    if (entry.target.kind == Kind::Tab)
        static_cast<QWidget *>(entry.object)->installEventFilter(this);
}

// The tabs and the windows of their own show what they read; the dialogs and
// the reports read anew at each run.
bool MainWindow::showsRows(const MenuEntry &entry)
{
    return entry.target.kind == Kind::Tab || entry.target.kind == Kind::Window;
}

// Built anew after a move to another database, so that no window shows, or
// starts a reload from, what it read from the database left.
void MainWindow::buildWindows()
{
    windowsLeft = false;
    for (MenuEntry &entry : entries) {
        if (!entry.target.create || !showsRows(entry))
            continue;
        delete entry.object;
        build(entry);
    }
}

void MainWindow::runEntry(const QAction *action)
{
    if (windowsLeft) {
        buildWindows();
        applyGates();
    }
    const auto entry = std::find_if(entries.cbegin(), entries.cend(),
                                    [action](const MenuEntry &candidate) { return candidate.action == action; });
    if (entry != entries.cend())
        entry->target.run(this, entry->object);
}

void MainWindow::refreshPermsForWidget(ListWindow *widget, QAction *action)
{
    widget->applyRights(action);
}

void MainWindow::applyGate(const MenuEntry &entry)
{
    const Gate &gate = entry.gate;
    if (gate.right == Gate::Right::None)
        return;
    // A list window gates its entry by its own node's rights.
    auto *list = qobject_cast<ListWindow *>(entry.object);
    if (list && entry.target.kind == Kind::Tab && gate.right == Gate::Right::Read) {
        refreshPermsForWidget(list, entry.action);
        return;
    }
    const AccessManager *access = AccessManager::instance();
    entry.action->setEnabled(gate.right == Gate::Right::Read ? access->canRead(gate.node)
                                                             : access->canWrite(gate.node));
}

void MainWindow::applyGates()
{
    for (const MenuEntry &entry : entries)
        applyGate(entry);
}

void MainWindow::handlePermsUpdate()
{
    applyRights(false);
}

// The gates go first: the persons list opens only where they let it.
void MainWindow::applyRights(bool asAtStart)
{
    applyGates();
    if (asAtStart)
        openAsAtStart();
    else
        refillOrganizations();
    if (auto *audit = qobject_cast<AuditWidget *>(objectOf(ui->audit_subaction)))
        audit->handlePermsUpdate();
}

// The persons list on top, where the user may read it; then the first legal
// unit is announced to the windows, and the list fills in the background, so
// that the window is on screen at once.
void MainWindow::openAsAtStart()
{
    auto *persons = qobject_cast<PersonsWidget *>(objectOf(ui->fl_subaction));
    if (persons && ui->fl_subaction->isEnabled())
        openChild(persons)->showMaximized();
    if (persons)
        persons->setReadingInBackground(true);
    refillOrganizations();
    if (persons)
        persons->setReadingInBackground(false);
}

void MainWindow::refreshPermissions()
{
    AccessManager::instance()->refreshCache();
    handlePermsUpdate();
}

// The permission cache has already taken the new user's rights. The first
// login after a move to another database opens the program as at start.
void MainWindow::setUser(const User &u)
{
    userLabel->setText(u.getFio());
    const bool asAtStart = startingOver && LoginStateManager::instance()->isLoggedIn();
    if (asAtStart) {
        startingOver = false;
        if (windowsLeft)
            buildWindows();
    }
    applyRights(asAtStart);
    closeUnreadableTabs();
}

void MainWindow::closeUnreadableTabs()
{
    const QList<QMdiSubWindow *> subWindows = ui->mdiArea->subWindowList();
    for (QMdiSubWindow *subWindow : subWindows) {
        QWidget *widget = subWindow->widget();
        if (widget && !mayRead(widget))
            closeChild(widget);
    }
}

// A list window answers by its own node; another window by its menu entry, and
// a window opened from another one (the registration card from the persons
// list) by the window that owns it.
bool MainWindow::mayRead(const QWidget *widget) const
{
    const ListWindow *list = qobject_cast<ListWindow *>(widget);
    if (list && !list->getPermissionNode().isEmpty())
        return AccessManager::instance()->canRead(list->getPermissionNode());
    const auto entry = std::find_if(entries.cbegin(), entries.cend(),
                                    [widget](const MenuEntry &candidate) { return candidate.object == widget; });
    if (entry != entries.cend())
        return entry->action->isEnabled();
    const QWidget *owner = owners.value(const_cast<QWidget *>(widget));
    return !owner || owner == this || mayRead(owner);
}

void MainWindow::changeUser()
{
    LoginDialog dialog;
    dialog.setChangingUser(true);
    dialog.exec();
}

// Cancelled, it leaves nobody logged in: "Сменить пользователя" logs in later.
// It waits for a box still open (why the new connection failed): a login never
// covers a box, which could then be neither read nor closed.
void MainWindow::logInAgain()
{
    if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(
            modal, &QDialog::finished, this,
            [this, once] {
                disconnect(*once);
                logInAgain();
            },
            Qt::QueuedConnection);
        return;
    }
    LoginDialog dialog;
    dialog.exec();
}

// Each window closes while the connection still stands, as its user would
// close it, so that what a window stores on closing goes to the database it
// was read from.
void MainWindow::leaveDatabase()
{
    const QList<QMdiSubWindow *> subWindows = ui->mdiArea->subWindowList();
    for (QMdiSubWindow *subWindow : subWindows)
        closeChild(subWindow->widget());
    startingOver = true;
    windowsLeft = true;
}

// Nobody logged in works in no legal unit: nothing is read for nobody, which
// also holds where the connection is not open.
void MainWindow::refillOrganizations()
{
    const LoginStateManager *login = LoginStateManager::instance();
    const QList<OrganizationInfo> units =
        login->isLoggedIn() ? Users::instance()->getAffiliatedOrgs(login->getLoggedUser()) : QList<OrganizationInfo>();
    organizationSelector->clear();
    for (const OrganizationInfo &unit : units)
        organizationSelector->addItem(unit.getUslName(), unit.getId());
}

// Follows the chosen item's id: two units may share a conventional name.
void MainWindow::updateSelectedOrganization()
{
    if (organizationSelector->currentIndex() < 0)
        return;
    const int id = organizationSelector->currentData().toInt();
    const std::optional<OrganizationInfo> unit = OrganizationInfos::instance()->byId(id, false);
    if (unit)
        LoginStateManager::instance()->setOrganizationInfo(*unit);
    else
        Messages::warning(this, QStringLiteral("Внимание"), QStringLiteral("Некорректная организация"));
}

QMdiSubWindow *MainWindow::openChild(QWidget *w)
{
    if (QMdiSubWindow *subWindow = subWindowOf(w)) {
        ui->mdiArea->setActiveSubWindow(subWindow);
        if (subWindow->isMinimized())
            subWindow->showMaximized();
        return subWindow;
    }
    if (auto *list = qobject_cast<ListWindow *>(w))
        list->handleOpen();
    owners.insert(w, w->parentWidget());
    QMdiSubWindow *subWindow = ui->mdiArea->addSubWindow(w);
    w->showMaximized();
    return subWindow;
}

// Closing the sub-window closes the widget too, whose Close event comes back
// here through the event filter; whichever call still finds the widget in its
// sub-window takes it out and gives it back to its owner, hidden.
void MainWindow::closeChild(QWidget *w)
{
    const QPointer<QMdiSubWindow> subWindow = w ? subWindowOf(w) : topmostMaximized();
    if (!subWindow)
        return;
    w = subWindow->widget();
    subWindow->showNormal();
    subWindow->close();
    if (!subWindow || !w || subWindow->widget() != w)
        return;
    subWindow->setWidget(nullptr);
    w->setParent(owners.take(w));
    w->setWindowState(Qt::WindowNoState);
    w->hide();
    emit childClosed(w);
}

void MainWindow::hideChild(QWidget *w)
{
    if (!w) {
        QMdiSubWindow *top = topmostMaximized();
        if (!top)
            return;
        w = top->widget();
    }
    w->showMinimized();
}

void MainWindow::restoreChild(QWidget *w)
{
    if (w) {
        w->showNormal();
        return;
    }
    QMdiSubWindow *last = nullptr;
    for (QMdiSubWindow *subWindow : ui->mdiArea->subWindowList(QMdiArea::StackingOrder)) {
        if (subWindow->isMaximized()) {
            subWindow->showNormal();
            last = subWindow;
        }
    }
    if (last && last->widget())
        last->widget()->showNormal();
}

void MainWindow::unhideChild(QWidget *w)
{
    if (w && w->isMinimized())
        w->showNormal();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    if (event->type() == QEvent::Close)
        closeChild(widget);
    else if (event->type() == QEvent::WindowStateChange)
        updateToolBarActions();
    return false;
}

void MainWindow::updateToolBarActions()
{
    const QList<QMdiSubWindow *> subWindows = ui->mdiArea->subWindowList();
    const bool anyMaximized = std::any_of(subWindows.cbegin(), subWindows.cend(),
                                          [](const QMdiSubWindow *subWindow) { return subWindow->isMaximized(); });
    for (QAction *action : {minimizeAction, restoreAction, closeAction})
        action->setVisible(anyMaximized);
}

QMdiSubWindow *MainWindow::subWindowOf(const QWidget *w) const
{
    const QList<QMdiSubWindow *> subWindows = ui->mdiArea->subWindowList();
    const auto found = std::find_if(subWindows.cbegin(), subWindows.cend(),
                                    [w](const QMdiSubWindow *subWindow) { return subWindow->widget() == w; });
    return found == subWindows.cend() ? nullptr : *found;
}

QMdiSubWindow *MainWindow::topmostMaximized() const
{
    const QList<QMdiSubWindow *> stacked = ui->mdiArea->subWindowList(QMdiArea::StackingOrder);
    const auto found = std::find_if(stacked.crbegin(), stacked.crend(),
                                    [](const QMdiSubWindow *subWindow) { return subWindow->isMaximized(); });
    return found == stacked.crend() ? nullptr : *found;
}

QObject *MainWindow::objectOf(const QAction *action) const
{
    const auto found = std::find_if(entries.cbegin(), entries.cend(),
                                    [action](const MenuEntry &entry) { return entry.action == action; });
    return found == entries.cend() ? nullptr : found->object;
}

// The hourly check, and a silent one now: its answer arrives once the event
// loop runs.
void MainWindow::startUpdateChecks()
{
    versionChecker = new VersionChecker(this);
    connect(versionChecker, &VersionChecker::newVersionFound, this, &MainWindow::newVersionFound);
    connect(versionChecker, &VersionChecker::newVersionNotFound, this, &MainWindow::newVersionNotFound);
    fileDownloader = new FileDownloader(this);
    connect(fileDownloader, &FileDownloader::done, this, &MainWindow::updateDownloaded);

    updateTimer = new QTimer(this);
    updateTimer->setObjectName(QStringLiteral("updateTimer"));
    updateTimer->setInterval(3600000);
    connect(updateTimer, &QTimer::timeout, this, [this] { checkUpdates(false); });
    updateTimer->start();
    checkUpdates(false);
}

void MainWindow::checkUpdates(bool notifyLatest)
{
    versionChecker->check(UpdateSource::address(), notifyLatest);
}

// A check answering while the question or a download is open asks nothing more.
void MainWindow::newVersionFound(const QString &ver, const QString &url, const QString &sha256)
{
    if (updating || fileDownloader->isBusy())
        return;
    updating = true;
    const auto done = qScopeGuard([this] { updating = false; });
    const QMessageBox::StandardButton answer = Messages::information(
        this, QStringLiteral("Проверка обновлений"),
        QStringLiteral("Найдена новая версия: %1, текущая: %2. Установить?").arg(ver, QStringLiteral(DIVIVORED_VERSION)),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    fileDownloader->setTarget(url);
    fileDownloader->setExpectedSha256(sha256);
    fileDownloader->download();
}

void MainWindow::newVersionNotFound()
{
    Messages::information(this, QStringLiteral("Проверка обновлений"),
                          QStringLiteral("У вас установлена последняя версия ПО."));
}

// Puts the download beside the program as "DiviVored.new" and hands over to the
// update script. When the file cannot be put there, the program goes on.
void MainWindow::updateDownloaded(const QString &fileName)
{
    const QString folder = QCoreApplication::applicationDirPath();
    const QString installed = folder + QStringLiteral("/DiviVored.new");
    QFile stale(installed);
    QFile downloaded(fileName);
    QString failure;
    if (stale.exists() && !stale.remove())
        failure = stale.errorString();
    else if (!downloaded.rename(installed))
        failure = downloaded.errorString();
    if (!failure.isEmpty()) {
        QFile::remove(fileName);
        Messages::critical(this, QStringLiteral("Error"),
                           QStringLiteral("Не удалось поместить обновление в папку программы «%1»: %2")
                               .arg(QDir::toNativeSeparators(installed), failure));
        return;
    }
    Installer::start(folder);
    Session::logOut();
    Installer::exit(0);
}

// One dialog per run, so every run starts with an empty log.
void MainWindow::importCurriculums()
{
    CurriculumsImportDialog dialog(this);
    dialog.import();
}

void MainWindow::handleAuditExport()
{
    AuditExportFilter filter;
    while (filter.exec() == QDialog::Accepted) {
        const int id = filter.getId();
        const auto settings = Settings::open(Settings::Store::DiviVored);
        const QString folder = settings->value(QStringLiteral("auditExportPath")).toString();
        const QString path = FileDialogs::saveFileName(
            this, QStringLiteral("Экспорт журнала аудита"),
            FileDialogs::proposal(folder, QStringLiteral("audit_ph_%1.txt").arg(id)), QStringLiteral("*.txt"));
        if (path.isEmpty())
            return;
        settings->setValue(QStringLiteral("auditExportPath"), QFileInfo(path).absolutePath());
        AuditExport exporter(id);
        if (exporter.write(path))
            Messages::information(this, QStringLiteral("Успех"), exporter.outcome());
    }
}
