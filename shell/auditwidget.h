#pragma once

#include "framework/multicolumnfilterproxy.h"
#include "shell/audittablemodel.h"

#include <QMainWindow>

#include <memory>

class QDateEdit;
class QLineEdit;
class QPushButton;
class Ui_AuditWidget;

// The audit journal: every entry, newest first, searchable by date, user,
// location and text, with a cleanup of old entries.
class AuditWidget : public QMainWindow
{
    Q_OBJECT

public:
    explicit AuditWidget(QWidget *parent = nullptr);
    ~AuditWidget() override;

public slots:
    // The text as typed is a case-insensitive regular expression.
    void handleSearch(const QString &str);
    void handleCleanup();
    void handleRefresh();
    void handlePermsUpdate();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildToolBar();
    void load();
    void showNewestFirst();

    std::unique_ptr<Ui_AuditWidget> ui;
    AuditTableModel model;
    MultiColumnFilterProxy proxy;
    QPushButton *refreshButton = nullptr;
    QLineEdit *searchField = nullptr;
    QDateEdit *dateField = nullptr;
    QPushButton *cleanupButton = nullptr;
    bool loaded = false;
};
