#pragma once

#include "shell/audittablemodel.h"

#include <QMainWindow>

#include <memory>

class QDateEdit;
class QLineEdit;
class QPushButton;
class Ui_AuditWidget;

// The audit journal, newest first, searchable by date, user, location and
// text on the server and read as far as it is scrolled, with the whole text of
// the entry chosen below the list and a cleanup of old entries.
class AuditWidget : public QMainWindow
{
    Q_OBJECT

public:
    explicit AuditWidget(QWidget *parent = nullptr);
    ~AuditWidget() override;

public slots:
    // The text as typed, regardless of case; with a sign of an expression in
    // it, a regular expression.
    void handleSearch(const QString &str);
    void handleCleanup();
    void handleRefresh();
    void handlePermsUpdate();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildToolBar();
    void showNewestFirst();
    void showDetail(const QModelIndex &current);

    std::unique_ptr<Ui_AuditWidget> ui;
    AuditTableModel model;
    QPushButton *refreshButton = nullptr;
    QLineEdit *searchField = nullptr;
    QDateEdit *dateField = nullptr;
    QPushButton *cleanupButton = nullptr;
    bool loaded = false;
};
