#include "platform/qsettings_preferences_store.h"

#include <QCoroFuture>
#include <QMutex>
#include <QMutexLocker>
#include <QtConcurrent>

#include <utility>

namespace velmo {

namespace {

struct Change
{
    QString key;
    std::optional<QVariant> value; // none removes the key
};

} // namespace

// State shared with the worker thread: the changes not yet applied to the file.
struct QSettingsPreferencesStore::Writer
{
    SettingsFactory factory;
    QMutex mutex;
    QList<Change> pending;
    bool failedSinceFlush = false;

    // Applies every pending change and syncs; answers false when the file could not be written.
    bool drain()
    {
        QList<Change> batch;
        {
            QMutexLocker lock(&mutex);
            batch.swap(pending);
        }
        if (batch.isEmpty())
            return true;
        std::unique_ptr<QSettings> settings = factory();
        for (const Change &change : std::as_const(batch)) {
            if (change.value)
                settings->setValue(change.key, *change.value);
            else
                settings->remove(change.key);
        }
        settings->sync();
        const bool ok = settings->status() == QSettings::NoError;
        if (!ok) {
            QMutexLocker lock(&mutex);
            failedSinceFlush = true;
        }
        return ok;
    }
};

std::shared_ptr<QSettingsPreferencesStore> QSettingsPreferencesStore::openNative(const QString &organization,
                                                                                  const QString &application)
{
    return std::make_shared<QSettingsPreferencesStore>([organization, application] {
        auto settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, organization,
                                                    application);
        settings->setFallbacksEnabled(false);
        return settings;
    });
}

std::shared_ptr<QSettingsPreferencesStore> QSettingsPreferencesStore::openFile(const QString &fileName)
{
    return std::make_shared<QSettingsPreferencesStore>([fileName] {
        auto settings = std::make_unique<QSettings>(fileName, QSettings::IniFormat);
        settings->setFallbacksEnabled(false);
        return settings;
    });
}

QSettingsPreferencesStore::QSettingsPreferencesStore(SettingsFactory factory)
    : m_writer(std::make_shared<Writer>())
{
    m_writer->factory = std::move(factory);
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(-1);
    const std::unique_ptr<QSettings> settings = m_writer->factory();
    const QStringList keys = settings->allKeys();
    for (const QString &key : keys)
        m_values.insert(key, settings->value(key));
}

QSettingsPreferencesStore::~QSettingsPreferencesStore()
{
    m_pool.waitForDone();
}

bool QSettingsPreferencesStore::contains(const QString &key) const
{
    return m_values.contains(key);
}

QVariant QSettingsPreferencesStore::value(const QString &key) const
{
    return m_values.value(key);
}

QStringList QSettingsPreferencesStore::keys() const
{
    QStringList keys = m_values.keys();
    keys.sort();
    return keys;
}

void QSettingsPreferencesStore::setValue(const QString &key, const QVariant &value)
{
    m_values.insert(key, value);
    {
        QMutexLocker lock(&m_writer->mutex);
        m_writer->pending.append({key, value});
    }
    schedule();
}

void QSettingsPreferencesStore::remove(const QString &key)
{
    if (!m_values.remove(key))
        return;
    {
        QMutexLocker lock(&m_writer->mutex);
        m_writer->pending.append({key, std::nullopt});
    }
    schedule();
}

void QSettingsPreferencesStore::schedule()
{
    // A batch that finds nothing left to do returns at once, so one job per write is cheap and
    // consecutive writes coalesce into one file update.
    std::shared_ptr<Writer> writer = m_writer;
    (void)QtConcurrent::run(&m_pool, [writer] { writer->drain(); });
}

QCoro::Task<bool> QSettingsPreferencesStore::flush()
{
    std::shared_ptr<Writer> writer = m_writer;
    // Runs after every batch queued before it (the pool has one thread). The future is a named
    // local: GCC 12 mishandles lambda temporaries inside a co_await expression.
    QFuture<bool> done = QtConcurrent::run(&m_pool, [writer] {
        const bool drained = writer->drain();
        QMutexLocker lock(&writer->mutex);
        const bool earlierOk = !writer->failedSinceFlush;
        writer->failedSinceFlush = false;
        return drained && earlierOk;
    });
    const bool ok = co_await done;
    co_return ok;
}

} // namespace velmo
