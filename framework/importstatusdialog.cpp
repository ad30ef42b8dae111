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
    showing.setSingleShot(true);
    showing.setInterval(0);
    connect(&showing, &QTimer::timeout, this, &ImportStatusDialog::showPending);
}

ImportStatusDialog::~ImportStatusDialog() = default;

int ImportStatusDialog::exec()
{
    import();
    showPending();
    return QDialog::Accepted;
}

// The bar repaints at once for every value its text shows, and the whole dialog with it.
void ImportStatusDialog::setShowingInterval(int milliseconds)
{
    showing.setInterval(milliseconds);
}

void ImportStatusDialog::updateProgress(int value)
{
    pendingProgress = value;
    scheduleShowing();
}

void ImportStatusDialog::setMaximumProgress(int value)
{
    showPending();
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

void ImportStatusDialog::appendLine(const QString &line, const QColor &colour)
{
    pendingLines.append({line, colour});
    scheduleShowing();
}

void ImportStatusDialog::scheduleShowing()
{
    if (!showing.isActive())
        showing.start();
}

// Each line is a paragraph of its own, inserted as text so that nothing read
// from a file is taken for markup; an invalid colour keeps the default one.
// One edit of the document lays the new lines out once.
void ImportStatusDialog::showPending()
{
    showing.stop();
    if (!pendingLines.isEmpty()) {
        QTextCursor cursor = ui->textBrowser->textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.beginEditBlock();
        for (const LogLine &line : qAsConst(pendingLines)) {
            if (!ui->textBrowser->document()->isEmpty())
                cursor.insertBlock();
            QTextCharFormat format;
            if (line.colour.isValid())
                format.setForeground(line.colour);
            cursor.insertText(line.text, format);
        }
        cursor.endEditBlock();
        ui->textBrowser->setTextCursor(cursor);
        pendingLines.clear();
    }
    if (pendingProgress) {
        ui->progressBar->setValue(*pendingProgress);
        pendingProgress.reset();
    }
}
