/*
 * Turns a database host and the configured certificate file into either connection options or a
 * reason to refuse, and puts failed connections into words. forHost() reads the setting anew and
 * hands it to plan(), which uses isLocal() only when no authority is set. describeFailure() works
 * apart from that, on the error text alone. No state is kept between calls except the fixed table
 * of known failures.
 */
#include "data/connectionsecurity.h"

#include "platform/networkhelper.h"
#include "platform/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

const QString ConnectionSecurity::authorityKey = QStringLiteral("sslRootCert");

namespace {

// A value of the client library's connection string, quoted.
QString quoted(QString value)
{
    // Backslashes are doubled before quotes are escaped; the other way round, the backslash added
    // for a quote would itself be doubled and the quote would end the value early. So a'b becomes
    // 'a\'b'.
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    value.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

// What a failed check looks like in the client library's text, in English and
// in its Russian translation, and what it means.
struct KnownFailure
{
    // Any one of these found in the text is enough; a word stem such as "привязк" matches whatever
    // its ending.
    QStringList marks;
    QString meaning;
};

// The order counts: a text that carries marks of several entries gets the meaning of the first.
const QList<KnownFailure> &knownFailures()
{
    static const QList<KnownFailure> failures = {
        {{QStringLiteral("channel binding"), QStringLiteral("привязк")},
         QStringLiteral("сервер БД не подтвердил, что знает пароль, не видя его (SCRAM с привязкой к защищённому "
                        "соединению), и запросил его в другом виде; пароль ему не отправлен.")},
        {{QStringLiteral("does not match host name"), QStringLiteral("не соответствует имени сервера")},
         QStringLiteral("сертификат сервера БД выдан не на тот адрес, по которому он вызван; "
                        "пароль ему не отправлен.")},
        {{QStringLiteral("certificate verify failed")},
         QStringLiteral("сертификат сервера БД не подписан центром сертификации, который задан в настройках; "
                        "пароль ему не отправлен.")},
        {{QStringLiteral("server does not support SSL"), QStringLiteral("сервер не поддерживает SSL")},
         QStringLiteral("сервер БД не поддерживает защищённое соединение (TLS), которого требуют настройки; "
                        "пароль ему не отправлен.")},
        {{QStringLiteral("root certificate file"), QStringLiteral("корневых сертификатов")},
         QStringLiteral("не удалось прочитать файл центра сертификации, который задан в настройках.")},
    };
    return failures;
}

} // namespace

QString ConnectionSecurity::configuredAuthority()
{
    const auto settings = Settings::open(Settings::Store::Velm);
    const QString configured = settings->value(authorityKey).toString().trimmed();
    // Blanks alone count as no authority. The file's existence is not checked here.
    if (configured.isEmpty() || QDir::isAbsolutePath(configured))
        return configured;
    // Resolved against the settings file's folder, so the result does not depend on the program's
    // working directory.
    return QFileInfo(settings->fileName()).dir().absoluteFilePath(configured);
}

ConnectionSecurity::Plan ConnectionSecurity::forHost(const QString &host)
{
    return plan(host, configuredAuthority());
}

ConnectionSecurity::Plan ConnectionSecurity::plan(const QString &host, const QString &authority)
{
    Plan plan;
    // The host matters only without an authority: once one is set, a local server gets the same
    // strict options.
    if (authority.isEmpty()) {
        // Both fields stay empty: connect, with no options added.
        if (isLocal(host))
            return plan;
        // The connection dialog has no field for it: the box names the file it goes in.
        const QString store = QDir::toNativeSeparators(Settings::fileName(*Settings::open(Settings::Store::Velm)));
        plan.refusal = QStringLiteral("сервер БД «%1» находится на другом компьютере, а центр сертификации, "
                                      "которым проверяется его сертификат, в настройках не задан (ключ «%2» "
                                      "в файле настроек «%3», в окне настроек соединения такого поля нет); "
                                      "пароль ему не отправлен.")
                           .arg(host, authorityKey, store);
        return plan;
    }
    // The driver splits its options at ";", inside quotes too.
    if (authority.contains(QLatin1Char(';'))) {
        plan.refusal = QStringLiteral("путь к файлу центра сертификации «%1» содержит «;», "
                                      "такой путь передать нельзя.")
                           .arg(authority);
        return plan;
    }
    // GSS encryption is switched off because the client library could otherwise choose it in place
    // of TLS, and the certificate check would not take place.
    plan.options = QStringLiteral("sslmode=verify-full;sslrootcert=%1;channel_binding=require;gssencmode=disable")
                        .arg(quoted(authority));
    return plan;
}

QString ConnectionSecurity::describeFailure(const QString &driverText)
{
    for (const KnownFailure &failure : knownFailures()) {
        for (const QString &mark : failure.marks) {
            if (driverText.contains(mark, Qt::CaseInsensitive))
                return failure.meaning + QLatin1Char('\n') + driverText;
        }
    }
    // An unrecognised text passes unchanged.
    return driverText;
}

// The client library tries every host of a list in turn, so a list is local
// only when each of its hosts is.
bool ConnectionSecurity::isLocal(const QString &host)
{
    // An empty host splits into one empty entry and so counts as local; "localhost,db1" does not,
    // because of db1.
    const QStringList hosts = host.split(QLatin1Char(','));
    return std::all_of(hosts.cbegin(), hosts.cend(), [](const QString &one) {
        return one.isEmpty() || one.startsWith(QLatin1Char('/')) || NetworkHelper::isLoopback(one);
    });
}
