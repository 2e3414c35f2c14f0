/*
 * Builds the typed reads on the virtual value() and contains(), so they work the same over any
 * backing store. Each getter looks at the type the variant actually holds and converts only from
 * the types it lists, because QVariant's own conversions would turn unsuitable values into
 * defaults such as 0 or false. Whatever does not fit gives none, which callers cannot tell from an
 * absent key.
 */
#include "platform/preferences_store.h"

#include <cmath>
#include <limits>

namespace velmo {

PreferencesStore::~PreferencesStore() = default;

std::optional<QString> PreferencesStore::getString(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    // A list of one text is what a text looks like after a round trip through some formats.
    if (v.typeId() == QMetaType::QStringList && v.toStringList().size() == 1)
        return v.toStringList().constFirst();
    return std::nullopt;
}

std::optional<qint64> PreferencesStore::getInt(const QString &key) const
{
    const QVariant v = value(key);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Long:
        return v.toLongLong();
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
        const qulonglong u = v.toULongLong();
        // A larger value would wrap to a negative number in the cast.
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    case QMetaType::Double: {
        const double d = v.toDouble();
        // Accepts whole numbers only: 18.0 gives 18, 18.5 gives none. The limit lies just below
        // 2^53 (about 9.007e15), up to which a double holds every integer exactly, and it also
        // keeps the cast in range.
        if (!std::isfinite(d) || d != std::trunc(d) || std::abs(d) > 9.0e15)
            return std::nullopt;
        return qint64(d);
    }
    case QMetaType::QString: {
        bool ok = false;
        // " 18 " gives 18, but "18.0" gives none, although a stored real 18.0 is accepted above.
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> PreferencesStore::getDouble(const QString &key) const
{
    const QVariant v = value(key);
    double d = 0;
    bool ok = false;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        d = v.toDouble(&ok);
        break;
    case QMetaType::QString:
        d = v.toString().trimmed().toDouble(&ok);
        break;
    default:
        break;
    }
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

std::optional<bool> PreferencesStore::getBool(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        const QString text = v.toString().trimmed();
        // Only these lower-case words count; "True", "1" and stored numbers give none.
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

std::optional<QStringList> PreferencesStore::getStringList(const QString &key) const
{
    // Has to come first: an absent key also yields an invalid value, which the switch below would
    // take for an empty list.
    if (!contains(key))
        return std::nullopt;
    const QVariant v = value(key);
    switch (v.typeId()) {
    case QMetaType::QStringList:
        return v.toStringList();
    case QMetaType::QString:
        // Text formats write a list of one entry as that entry alone.
        return QStringList{v.toString()};
    case QMetaType::QVariantList: {
        QStringList list;
        for (const QVariant &item : v.toList()) {
            // One entry that is not a text rejects the whole list, so callers do not get a
            // shortened one.
            if (item.typeId() != QMetaType::QString)
                return std::nullopt;
            list.append(item.toString());
        }
        return list;
    }
    case QMetaType::UnknownType:
        // Text formats write an empty list as an invalid value under a present key.
        return QStringList{};
    default:
        return std::nullopt;
    }
}

} // namespace velmo
