#include "sources_model.h"

#include "l10n/app_localizations.h"
#include "state/settings.h"
#include "widgets/screen_context.h"

#include <QVariantMap>

namespace velmo {

SourcesModel::SourcesModel(QObject *parent)
    : QObject(parent)
    , m_settings(applicationSettings())
{
    attach();
}

SourcesModel::SourcesModel(AppSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(&settings)
{
    attach();
}

void SourcesModel::attach()
{
    if (m_settings)
        connect(m_settings, &AppSettings::changed, this, &SourcesModel::changed);
    onLanguageChanged(this, [this] { Q_EMIT changed(); });
}

QString SourcesModel::displayName(const QString &id)
{
    if (id == QLatin1String("openalex"))
        return QStringLiteral("OpenAlex");
    if (id == QLatin1String("arxiv"))
        return QStringLiteral("arXiv");
    if (id == QLatin1String("crossref"))
        return QStringLiteral("Crossref");
    if (id == QLatin1String("semanticscholar"))
        return QStringLiteral("Semantic Scholar");
    return id;
}

QString SourcesModel::description(const QString &id) const
{
    const char *source = nullptr;
    if (id == QLatin1String("openalex"))
        source = QT_TRANSLATE_NOOP("SourcesModel", "250M works, all fields");
    else if (id == QLatin1String("arxiv"))
        source = QT_TRANSLATE_NOOP("SourcesModel", "Preprints in STEM and computing");
    else if (id == QLatin1String("crossref"))
        source = QT_TRANSLATE_NOOP("SourcesModel", "Metadata and DOIs from publishers");
    else if (id == QLatin1String("semanticscholar"))
        source = QT_TRANSLATE_NOOP("SourcesModel", "Relevance and citation search");
    if (!source)
        return {};
    return m_settings ? interfaceL10n(*m_settings).translate("SourcesModel", source) : QString::fromUtf8(source);
}

bool SourcesModel::switchable(const QString &id) const
{
    if (!m_settings || !AppSettings::knownSources().contains(id))
        return false;
    const QSet<QString> enabled = m_settings->enabledSources();
    return !(enabled.contains(id) && enabled.size() == 1);
}

void SourcesModel::setEnabled(const QString &id, bool enabled)
{
    if (!switchable(id) || m_settings->enabledSources().contains(id) == enabled)
        return;
    m_settings->setSourceEnabled(id, enabled);
}

QVariantList SourcesModel::sources() const
{
    QVariantList rows;
    const QSet<QString> enabled = m_settings ? m_settings->enabledSources() : QSet<QString>();
    for (const QString &id : AppSettings::knownSources()) {
        rows.append(QVariantMap{{QStringLiteral("key"), id}, {QStringLiteral("name"), displayName(id)},
            {QStringLiteral("description"), description(id)}, {QStringLiteral("enabled"), enabled.contains(id)},
            {QStringLiteral("switchable"), switchable(id)}});
    }
    return rows;
}

} // namespace velmo
