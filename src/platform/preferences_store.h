#pragma once

// The preferences store: a persistent key-value store of texts, integers, reals, booleans and
// text lists. It is loaded into memory once; reads are synchronous and never fail, writes update
// the in-memory view at once and reach the disk in the background, in the order they were made.

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace velmo {

class PreferencesStore
{
public:
    virtual ~PreferencesStore();

    [[nodiscard]] virtual bool contains(const QString &key) const = 0;
    // The stored value as it is in memory; an invalid QVariant when absent.
    [[nodiscard]] virtual QVariant value(const QString &key) const = 0;
    // Every stored key, sorted.
    [[nodiscard]] virtual QStringList keys() const = 0;

    virtual void setValue(const QString &key, const QVariant &value) = 0;
    virtual void remove(const QString &key) = 0;
    // Completes once every write made before the call has been persisted; answers false when
    // persisting failed (the in-memory view keeps the written values either way).
    [[nodiscard]] virtual QCoro::Task<bool> flush() = 0;

    // Typed reads: none when the key is absent or its value cannot be read as that type. Values
    // read back from disk may come as text ("18", "true"), which these accept.
    [[nodiscard]] std::optional<QString> getString(const QString &key) const;
    [[nodiscard]] std::optional<qint64> getInt(const QString &key) const;
    [[nodiscard]] std::optional<double> getDouble(const QString &key) const;
    [[nodiscard]] std::optional<bool> getBool(const QString &key) const;
    [[nodiscard]] std::optional<QStringList> getStringList(const QString &key) const;

    void setString(const QString &key, const QString &value) { setValue(key, value); }
    void setInt(const QString &key, qint64 value) { setValue(key, value); }
    void setDouble(const QString &key, double value) { setValue(key, value); }
    void setBool(const QString &key, bool value) { setValue(key, value); }
    void setStringList(const QString &key, const QStringList &value) { setValue(key, value); }
};

} // namespace velmo
