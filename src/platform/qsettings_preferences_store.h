#pragma once

// The preferences store on QSettings. Every key is read into memory when the store opens; writes
// change the in-memory view at once and are applied to the settings file by one background worker
// in the order they were made, so the event loop never waits for the disk.

#include "platform/preferences_store.h"

#include <QFuture>
#include <QHash>
#include <QSettings>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace velmo {

class QSettingsPreferencesStore final : public PreferencesStore
{
public:
    // Makes a new QSettings on the store's location; called on the worker thread for every batch.
    using SettingsFactory = std::function<std::unique_ptr<QSettings>()>;

    // The store of the current user for `organization`/`application` in the platform's native
    // location (the registry on Windows, an INI file under ~/.config elsewhere).
    [[nodiscard]] static std::shared_ptr<QSettingsPreferencesStore> openNative(const QString &organization,
                                                                              const QString &application);
    // The store in one settings file (INI format).
    [[nodiscard]] static std::shared_ptr<QSettingsPreferencesStore> openFile(const QString &fileName);

    explicit QSettingsPreferencesStore(SettingsFactory factory);
    // Waits for the writes still on their way to the disk.
    ~QSettingsPreferencesStore() override;

    QSettingsPreferencesStore(const QSettingsPreferencesStore &) = delete;
    QSettingsPreferencesStore &operator=(const QSettingsPreferencesStore &) = delete;

    [[nodiscard]] bool contains(const QString &key) const override;
    [[nodiscard]] QVariant value(const QString &key) const override;
    [[nodiscard]] QStringList keys() const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;
    [[nodiscard]] QCoro::Task<bool> flush() override;

private:
    struct Writer;

    void schedule();

    QHash<QString, QVariant> m_values;
    std::shared_ptr<Writer> m_writer;
    QThreadPool m_pool; // one thread: batches reach the file in order
};

} // namespace velmo
