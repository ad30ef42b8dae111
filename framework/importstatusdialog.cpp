#include "framework/importstatusdialog.h"

#include "platform/messages.h"
#include "ui_importstatusdialog.h"

#include <QTextCursor>

ImportStatusDialog::ImportStatusDialog(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ImportStatusDialog>())
{
    ui->setupUi(this);
    connect(ui->cancelButton, &QPushButton::clicked, this, &ImportStatusDialog::cancel);
}

ImportStatusDialog::~ImportStatusDialog() = default;

int ImportStatusDialog::exec()
{
    import();
    return QDialog::Accepted;
}

void ImportStatusDialog::updateProgress(int value)
{
    ui->progressBar->setValue(value);
}

void ImportStatusDialog::setMaximumProgress(int value)
{
    ui->progressBar->setMaximum(value);
}

void ImportStatusDialog::addInfo(const QString &line)
{
    appendLine(line, QColor());
}

void ImportStatusDialog::addError(const QString &line)
{
    appendLine(line, Qt::red);
}

void ImportStatusDialog::addWarning(const QString &line)
{
    appendLine(line, QColor(255, 165, 0)); // orange
}

void ImportStatusDialog::cancel()
{
    Messages::critical(this, QStringLiteral("Ошибка"), QStringLiteral("Операцию невозможно отменить!"));
}

// Each line is a paragraph of its own, inserted as text so that nothing read
// from a file is taken for markup; an invalid colour keeps the default one.
void ImportStatusDialog::appendLine(const QString &line, const QColor &colour)
{
    QTextCursor cursor = ui->textBrowser->textCursor();
    cursor.movePosition(QTextCursor::End);
    if (!ui->textBrowser->document()->isEmpty())
        cursor.insertBlock();
    QTextCharFormat format;
    if (colour.isValid())
        format.setForeground(colour);
    cursor.insertText(line, format);
    ui->textBrowser->setTextCursor(cursor);
}
