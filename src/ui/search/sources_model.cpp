/*
 * Presents the known search sources as list rows and lets their switches be flipped while keeping
 * one source enabled. The model stores no switch state: data() reads the settings each time, and
 * setEnabled() writes to them. The settings' change signal then comes back through rowsChanged(),
 * which makes views read the affected roles again. Without settings the rows still have names and
 * English descriptions, but no switch is active or reacts.
 */
#include "sources_model.h"

#include "l10n/app_localizations.h"
#include "state/settings.h"
#include "widgets/screen_context.h"

namespace velmo {

SourcesModel::SourcesModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_settings(applicationSettings())
{
    attach();
}

SourcesModel::SourcesModel(AppSettings &settings, QObject *parent)
    : QAbstractListModel(parent)
    , m_settings(&settings)
{
    attach();
}

void SourcesModel::attach()
{
    // Both roles are reported because one flip can affect another row: with arxiv and crossref
    // enabled, turning arxiv off leaves crossref active but no longer switchable.
    if (m_settings)
        connect(m_settings, &AppSettings::changed, this, [this] { rowsChanged({ActiveRole, SwitchableRole}); });
    onLanguageChanged(this, [this] { rowsChanged({DescriptionRole}); });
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
    // The macro only marks the English text for translation; the lookup happens below on each
    // call, so a language change needs no stored text replaced.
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
    // With only arxiv enabled, arxiv gives false while crossref, being off, gives true and can be
    // turned on.
    return !(enabled.contains(id) && enabled.size() == 1);
}

void SourcesModel::setEnabled(const QString &id, bool enabled)
{
    // switchable() comes first because it is false without settings, which makes the dereference
    // after it valid. An unchanged value is not written.
    if (!switchable(id) || m_settings->enabledSources().contains(id) == enabled)
        return;
    m_settings->setSourceEnabled(id, enabled);
}

void SourcesModel::rowsChanged(const QList<int> &roles)
{
    Q_EMIT dataChanged(index(0), index(rowCount() - 1), roles);
    Q_EMIT changed();
}

int SourcesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(AppSettings::knownSources().size());
}

QVariant SourcesModel::data(const QModelIndex &index, int role) const
{
    // Rejects an index outside the list, which at() below requires to be in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QString id = AppSettings::knownSources().at(index.row());
    switch (role) {
    case KeyRole:
        return id;
    case Qt::DisplayRole:
    case NameRole:
        return displayName(id);
    case DescriptionRole:
        return description(id);
    case ActiveRole:
        return m_settings && m_settings->enabledSources().contains(id);
    case SwitchableRole:
        return switchable(id);
    default:
        return {};
    }
}

QHash<int, QByteArray> SourcesModel::roleNames() const
{
    return {{KeyRole, "key"}, {NameRole, "name"}, {DescriptionRole, "description"}, {ActiveRole, "active"},
        {SwitchableRole, "switchable"}};
}

} // namespace velmo
