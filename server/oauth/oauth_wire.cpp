/*
 * Decodes and encodes URL form data and reads single members out of the providers' JSON, giving an
 * empty or missing result for unfit input instead of an error. formBody builds on percent, and
 * verifiedEmail and nameFrom build on text, so trimming and type checks happen in one place.
 */
#include "oauth/oauth_wire.h"

#include <QDebug>
#include <QUrl>

namespace velmo::server::oauth::wire {

QString percent(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QHash<QString, QString> formFields(const QByteArray &encoded)
{
    QHash<QString, QString> fields;
    for (const QByteArray &pair : encoded.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        // The plus is replaced before the percent decoding, so an encoded plus survives: a+b%2Bc
        // gives "a b+c".
        auto decode = [](QByteArray part) {
            return QString::fromUtf8(QByteArray::fromPercentEncoding(part.replace('+', ' ')));
        };
        const QString name = decode(eq < 0 ? pair : pair.left(eq));
        if (!fields.contains(name))
            fields.insert(name, eq < 0 ? QString() : decode(pair.mid(eq + 1)));
    }
    return fields;
}

QByteArray formBody(const QList<std::pair<QString, QString>> &fields)
{
    QStringList parts;
    for (const auto &[name, value] : fields)
        parts.append(percent(name) + u'=' + percent(value));
    return parts.join(u'&').toUtf8();
}

QString text(const Json &object, const char *key)
{
    const Json *value = json::member(object, key);
    return value && value->is_string() ? json::toQString(value->get<std::string>()).trimmed() : QString();
}

bool isTrue(const Json &object, const char *key)
{
    const Json *value = json::member(object, key);
    return value
        && ((value->is_boolean() && value->get<bool>()) || (value->is_string() && value->get<std::string>() == "true"));
}

std::optional<QString> verifiedEmail(const Json &claims)
{
    // Lower case gives an address one spelling, so Ana@host and ana@host come out alike.
    const QString email = text(claims, "email").toLower();
    if (email.isEmpty() || !isTrue(claims, "email_verified") || !email.contains(u'@') || email.size() > 254)
        return std::nullopt;
    return email;
}

QString nameFrom(const Json &claims)
{
    QString name = text(claims, "name");
    // simplified() removes the blank left when one part is missing: a given name "Ana" alone gives
    // "Ana", and neither part gives an empty name.
    if (name.isEmpty())
        name = (text(claims, "given_name") + u' ' + text(claims, "family_name")).simplified();
    return name;
}

void logRefusal(const QString &provider, const char *why)
{
    qInfo().noquote() << "velmo-server: OAuth sign-in with" << provider << "refused:" << why;
}

} // namespace velmo::server::oauth::wire
