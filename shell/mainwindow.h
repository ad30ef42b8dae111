#pragma once

#include "framework/windowhost.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMdiSubWindow;
class QPushButton;
class QTimer;
class ListWindow;
class FileDownloader;
class VersionChecker;
class Ui_MainWindow;
class User;

// The program's one main window: the menus, the toolbar with the logged user
// and the legal-unit selector, and the tabbed area of child windows.
class MainWindow : public QMainWindow, public WindowHost
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    static MainWindow *instance();

    bool eventFilter(QObject *watched, QEvent *event) override;

    void openTab(QWidget *widget) override { openChild(widget); }
    void closeTab(QWidget *widget) override { closeChild(widget); }

signals:
    void childClosed(QWidget *w);

protected:
    void closeEvent(QCloseEvent *event) override;

public slots:
    void closeChild(QWidget *w);
    void hideChild(QWidget *w);
    void unhideChild(QWidget *w);
    void restoreChild(QWidget *w);
    QMdiSubWindow *openChild(QWidget *w);
    void changeUser();
    // After the session ended (another server or database): the login again.
    void logInAgain();
    // Before the connection moves to another server or database: every window
    // closes; each is built anew before the next opens, and the next login
    // opens the program as at start.
    void leaveDatabase();
    void handlePermsUpdate();
    void setUser(const User &u);
    void updateSelectedOrganization();
    void checkUpdates(bool notifyLatest);
    void newVersionFound(const QString &ver, const QString &url, const QString &sha256);
    void newVersionNotFound();
    void updateDownloaded(const QString &fileName);
    void handleAuditExport();
    void importCurriculums();

private:
    struct MenuEntry;

    void buildToolBar();
    void startUpdateChecks();
    void buildMenus();
    void build(MenuEntry &entry);
    static bool showsRows(const MenuEntry &entry);
    void buildWindows();
    void runEntry(const QAction *action);
    void refreshPermsForWidget(ListWindow *widget, QAction *action);
    void applyGates();
    void applyGate(const MenuEntry &entry);
    void applyRights(bool asAtStart);
    void openAsAtStart();
    void refreshPermissions();
    void refillOrganizations();
    void closeUnreadableTabs();
    bool mayRead(const QWidget *widget) const;
    void updateToolBarActions();
    QMdiSubWindow *subWindowOf(const QWidget *w) const;
    QMdiSubWindow *topmostMaximized() const;
    QObject *objectOf(const QAction *action) const;

    static MainWindow *_instance;

    std::unique_ptr<Ui_MainWindow> ui;
    std::vector<MenuEntry> entries;
    QLabel *userLabel = nullptr;
    QPushButton *changeUserButton = nullptr;
    QComboBox *organizationSelector = nullptr;
    QAction *minimizeAction = nullptr;
    QAction *restoreAction = nullptr;
    QAction *closeAction = nullptr;
    VersionChecker *versionChecker = nullptr;
    FileDownloader *fileDownloader = nullptr;
    QTimer *updateTimer = nullptr;
    // One update at a time: a question or a download is open.
    bool updating = false;
    // Left for another database; the next login opens the program as at start.
    bool startingOver = false;
    // Left for another database; the windows are built anew before any opens.
    bool windowsLeft = false;
    // Who owned each window before it became a tab: closing the tab gives it back.
    QHash<QWidget *, QPointer<QWidget>> owners;
};
