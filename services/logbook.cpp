#include "services/logbook.h"

#include "data/paytypes.h"
#include "finance/paideducationreceipt.h"
#include "finance/transportservicereceipt.h"
#include "platform/networkhelper.h"
#include "platform/settings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {
// The attribute of the stored pay type of that id: the receipt carries the id only.
int storedType(const std::optional<PayType> &payType)
{
    if (!payType)
        return 0;
    const std::optional<PayType> stored = PayTypes::instance()->byId(payType->getId(), false);
    return stored ? stored->getType() : 0;
}
}

Logbook::Logbook(QObject *parent)
    : QObject(parent)
    , helper(new NetworkHelper(this))
{
}

void Logbook::confirmPay(const PaidEducationReceipt &receipt)
{
    post(QStringLiteral("//logbook/public/api/confirm_pay"), payBody(receipt));
}

void Logbook::confirmExcursion(const TransportServiceReceipt &receipt)
{
    if (!receipt.getExternalId())
        return;
    post(QStringLiteral("//logbook/public/api/confirm_excursion"), excursionBody(receipt));
}

QByteArray Logbook::payBody(const PaidEducationReceipt &receipt)
{
    QJsonObject body;
    body.insert(QStringLiteral("student_id"), receipt.getWhom().getExternalId().value_or(0));
    body.insert(QStringLiteral("program_id"), receipt.getProgram().getExternalId());
    if (receipt.getPayType())
        body.insert(QStringLiteral("pay_date"),
                    receipt.getPayDate().value_or(QDate()).toString(QStringLiteral("yyyy-MM-dd")));
    // Paid means a payment: awaiting payment and returns are not.
    body.insert(QStringLiteral("paid"), storedType(receipt.getPayType()) == 1 ? 1 : 0);
    return QJsonDocument(body).toJson(QJsonDocument::Indented);
}

QByteArray Logbook::excursionBody(const TransportServiceReceipt &receipt)
{
    QJsonObject body;
    body.insert(QStringLiteral("student_id"), receipt.getWhom().getExternalId().value_or(0));
    body.insert(QStringLiteral("excursion_id"), receipt.getExternalId().value_or(0));
    body.insert(QStringLiteral("paid"), storedType(receipt.getPayType()));
    body.insert(QStringLiteral("places"), receipt.getAmount());
    return QJsonDocument(body).toJson(QJsonDocument::Indented);
}

QString Logbook::address(const QString &base, const QString &path)
{
    QString root = base.trimmed();
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    const QUrl url(root, QUrl::StrictMode);
    // The token goes over HTTPS only, or in plain HTTP to this computer.
    if (!NetworkHelper::isAllowed(url) || !url.path().isEmpty() || url.hasQuery() || url.hasFragment()
        || !url.userInfo().isEmpty())
        return QString();
    return root + path;
}

void Logbook::post(const QString &path, const QByteArray &body)
{
    const std::unique_ptr<QSettings> settings = Settings::open(Settings::Store::DiviVored);
    const QString url = address(settings->value(QStringLiteral("logbookUrl")).toString(), path);
    if (url.isEmpty())
        return;
    // Qt's HTTP layer normalises the path of the request line, which merges its
    // leading double slash; a "/." in front is resolved away there instead, so
    // the service gets the path as written. Both name the same resource.
    const QString sent = QString(url).insert(url.length() - path.length(), QStringLiteral("/."));
    const QMap<QString, QString> headers{
        {QStringLiteral("Authorization"), settings->value(QStringLiteral("logbookToken")).toString()},
        {QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    helper->doRequest(QNetworkAccessManager::PostOperation, sent, body, headers);
}
