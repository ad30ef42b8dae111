#pragma once

#include <QObject>
#include <QString>

class NetworkHelper;
class PaidEducationReceipt;
class TransportServiceReceipt;

// Tells the outside logbook service about stored paid-education and excursion
// receipts. Its address and token are the settings "logbookUrl" and
// "logbookToken" of the DiviVored store, read at each send: without an address,
// or with a plain HTTP one of another computer, nothing is sent, and the token
// goes into the request header only. Nothing waits for the answer, and a
// confirmation that does not arrive is forgotten.
class Logbook : public QObject
{
    Q_OBJECT
public:
    explicit Logbook(QObject *parent = nullptr);

    void confirmPay(const PaidEducationReceipt &receipt);
    // Only a receipt with an external id is known to the service.
    void confirmExcursion(const TransportServiceReceipt &receipt);

    static QByteArray payBody(const PaidEducationReceipt &receipt);
    static QByteArray excursionBody(const TransportServiceReceipt &receipt);
    // The base address (scheme, host, optional port) with the path appended as
    // written; empty when the base is not an https address of a host, or an
    // http one of this computer.
    static QString address(const QString &base, const QString &path);

private:
    void post(const QString &path, const QByteArray &body);

    // One helper for every confirmation: it releases each reply when it finishes.
    NetworkHelper *helper;
};
