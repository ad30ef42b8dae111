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
class EditableTableWidget;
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

public slots:
    void closeChild(QWidget *w);
    void hideChild(QWidget *w);
    void unhideChild(QWidget *w);
    void restoreChild(QWidget *w);
    QMdiSubWindow *openChild(QWidget *w);
    void changeUser();
    void handlePermsUpdate();
    void setUser(const User &u);
    void updateSelectedOrganization();

private:
    struct MenuEntry;

    void buildToolBar();
    void buildMenus();
    void addSubwidget(QWidget *widget, QAction *action);
    void refreshPermsForWidget(EditableTableWidget *widget, QAction *action);
    void applyGates();
    void applyGate(const MenuEntry &entry);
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
    // Who owned each window before it became a tab: closing the tab gives it back.
    QHash<QWidget *, QPointer<QWidget>> owners;
};
