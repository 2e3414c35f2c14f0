#include "shelf_model.h"

#include "cover_image_provider.h"
#include "data/local_store.h"
#include "l10n/app_localizations.h"
#include "shelf_format.h"
#include "state/library_controller.h"
#include "state/settings.h"
#include "widgets/screen_context.h"

#include <QUrl>

#include <algorithm>

namespace velmo {

namespace {

// Roles that depend on the interface language.
const QList<int> labelRoles{ShelfModel::ShortStatusRole, ShelfModel::RowProgressRole, ShelfModel::SourceLabelRole};

} // namespace

ShelfModel::ShelfModel(QObject *parent)
    : QAbstractListModel(parent)
{
    m_languageConnection = onLanguageChanged(this, [this] {
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), labelRoles);
    });
}

ShelfModel::~ShelfModel() = default;

void ShelfModel::setLibrary(LibraryController *library, AppSettings *settings)
{
    m_settings = settings;
    if (library == m_library)
        return;
    disconnect(m_libraryConnection);
    m_library = library;
    m_foldedTitles.clear();
    if (m_library)
        m_libraryConnection = connect(m_library, &LibraryController::libraryChanged, this, &ShelfModel::applyChanges);
    refilter();
}

void ShelfModel::setScope(std::function<bool(const QString &)> scope)
{
    m_scope = std::move(scope);
    refilter();
}

void ShelfModel::setQuery(const ShelfQuery &query)
{
    if (query == m_query)
        return;
    m_query = query;
    m_needle = foldText(query.text.trimmed());
    refilter();
}

void ShelfModel::setOffline(bool offline)
{
    if (offline == m_offline)
        return;
    m_offline = offline;
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {VeilRole});
}

LocalArticlePtr ShelfModel::at(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).entry : nullptr;
}

int ShelfModel::rowOf(const QString &id) const
{
    const auto placed = m_rowAt.constFind(id);
    return placed == m_rowAt.cend() ? -1 : findRow(*placed, id);
}

QStringList ShelfModel::shownIds() const
{
    QStringList ids;
    ids.reserve(m_rows.size());
    for (const Row &row : m_rows)
        ids.append(row.id);
    return ids;
}

void ShelfModel::setSelection(const OrderedSet<QString> &selection)
{
    const OrderedSet<QString> before = std::exchange(m_selection, selection);
    // One dataChanged per row whose mark flips.
    const auto flip = [this](const QString &id) {
        const int row = rowOf(id);
        if (row >= 0)
            rowChanged(row, {SelectedRole});
    };
    for (const QString &id : before.values())
        if (!m_selection.contains(id))
            flip(id);
    for (const QString &id : m_selection.values())
        if (!before.contains(id))
            flip(id);
}

// ---- Filtering --------------------------------------------------------------------------------

const QString &ShelfModel::foldedTitle(const LocalArticle &entry) const
{
    auto it = m_foldedTitles.find(entry.meta.id);
    if (it == m_foldedTitles.end())
        it = m_foldedTitles.insert(entry.meta.id, foldText(entry.meta.displayTitle()));
    return *it;
}

bool ShelfModel::passes(const LocalArticle &entry) const
{
    if (m_scope && !m_scope(entry.meta.id))
        return false;
    if (!m_needle.isEmpty() && !foldedTitle(entry).contains(m_needle))
        return false;
    if (m_query.source && !m_query.source->matches(entry.meta))
        return false;
    if (m_query.topic && !entry.meta.topics.contains(*m_query.topic))
        return false;
    return !m_query.state || entry.currentState() == *m_query.state;
}

void ShelfModel::refilter()
{
    const int before = count();
    QList<LocalArticlePtr> wanted;
    if (m_library) {
        const QList<LocalArticlePtr> all = m_library->articles();
        wanted.reserve(all.size());
        for (const LocalArticlePtr &entry : all)
            if (passes(*entry))
                wanted.append(entry);
    }
    // Both lists are in the library's order: walk them together, removing the rows that are no
    // longer wanted and inserting the new ones in runs.
    int row = 0;
    qsizetype next = 0;
    while (row < m_rows.size() || next < wanted.size()) {
        if (row < m_rows.size() && next < wanted.size() && m_rows.at(row).id == wanted.at(next)->meta.id) {
            m_rows[row].entry = wanted.at(next);
            ++row;
            ++next;
            continue;
        }
        const bool dropOld = next >= wanted.size()
            || (row < m_rows.size()
                && newerFirst(m_rows.at(row).createdAt, m_rows.at(row).id, wanted.at(next)->meta.createdAt,
                    wanted.at(next)->meta.id));
        if (dropOld) {
            int last = row;
            while (last + 1 < m_rows.size()
                && (next >= wanted.size()
                    || newerFirst(m_rows.at(last + 1).createdAt, m_rows.at(last + 1).id,
                        wanted.at(next)->meta.createdAt, wanted.at(next)->meta.id)))
                ++last;
            beginRemoveRows({}, row, last);
            m_rows.remove(row, last - row + 1);
            endRemoveRows();
        } else {
            qsizetype end = next + 1;
            while (end < wanted.size()
                && (row >= m_rows.size()
                    || newerFirst(wanted.at(end)->meta.createdAt, wanted.at(end)->meta.id, m_rows.at(row).createdAt,
                        m_rows.at(row).id)))
                ++end;
            beginInsertRows({}, row, row + int(end - next) - 1);
            for (qsizetype i = next; i < end; ++i) {
                const LocalArticlePtr &entry = wanted.at(i);
                m_rows.insert(row + int(i - next), Row{entry, entry->meta.createdAt, entry->meta.id});
            }
            endInsertRows();
            row += int(end - next);
            next = end;
        }
    }
    m_rowAt.clear();
    m_rowAt.reserve(m_rows.size());
    for (const Row &shown : std::as_const(m_rows))
        m_rowAt.insert(shown.id, shown.createdAt);
    announceCount(before);
}

// ---- Following the library ----------------------------------------------------------------------

int ShelfModel::findRow(qint64 createdAt, const QString &id) const
{
    const int at = insertionRow(createdAt, id);
    return at < m_rows.size() && m_rows.at(at).id == id ? at : -1;
}

int ShelfModel::insertionRow(qint64 createdAt, const QString &id) const
{
    const auto at = std::lower_bound(m_rows.cbegin(), m_rows.cend(), nullptr,
        [&](const Row &row, std::nullptr_t) { return newerFirst(row.createdAt, row.id, createdAt, id); });
    return int(at - m_rows.cbegin());
}

void ShelfModel::insertRow(const LocalArticlePtr &entry)
{
    const int row = insertionRow(entry->meta.createdAt, entry->meta.id);
    beginInsertRows({}, row, row);
    m_rows.insert(row, Row{entry, entry->meta.createdAt, entry->meta.id});
    m_rowAt.insert(entry->meta.id, entry->meta.createdAt);
    endInsertRows();
}

void ShelfModel::removeRowAt(int row)
{
    beginRemoveRows({}, row, row);
    m_rowAt.remove(m_rows.at(row).id);
    m_rows.removeAt(row);
    endRemoveRows();
}

void ShelfModel::rowChanged(int row, const QList<int> &roles)
{
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at, roles);
}

void ShelfModel::applyChanges(const LibraryChangeSet &changes)
{
    if (!m_library || !changes.touchesArticles())
        return;
    if (changes.reset) {
        m_foldedTitles.clear();
        refilter();
        return;
    }
    const int before = count();
    for (const QString &id : changes.removed) {
        m_foldedTitles.remove(id);
        const int row = rowOf(id);
        if (row >= 0)
            removeRowAt(row);
    }
    const auto place = [this](const QString &id) {
        m_foldedTitles.remove(id);
        const LocalArticlePtr entry = m_library->byId(id);
        const int row = rowOf(id);
        const bool wanted = entry && passes(*entry);
        if (row >= 0 && wanted && m_rows.at(row).createdAt == entry->meta.createdAt) {
            m_rows[row].entry = entry;
            rowChanged(row);
            return;
        }
        if (row >= 0)
            removeRowAt(row);
        if (wanted)
            insertRow(entry);
    };
    for (const QString &id : changes.changed)
        place(id);
    for (const QString &id : changes.added)
        place(id);
    announceCount(before);
}

void ShelfModel::announceCount(int before)
{
    if (before != count())
        Q_EMIT countChanged();
}

// ---- Roles --------------------------------------------------------------------------------------

int ShelfModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ShelfModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LocalArticle &article = *m_rows.at(index.row()).entry;
    const Article &meta = article.meta;
    const AppLocalizations &l10n
        = m_settings ? interfaceL10n(*m_settings) : lookupAppLocalizations(QStringLiteral("en"));
    switch (role) {
    case IdRole:
        return meta.id;
    case Qt::DisplayRole:
    case TitleRole:
        return meta.displayTitle();
    case StateRole:
        return ReadingStates::wire(article.currentState());
    case StateKeyRole:
        return shelf::stateKey(article.currentState());
    case StatusRole:
        return articleStatusName(meta.status);
    case ShortStatusRole:
        return shelf::shortStatus(article, l10n).value_or(QString());
    case PercentRole:
        return article.progress ? article.progress->percent : 0.0;
    case PercentLabelRole:
        return shelf::percentLabel(article);
    case RowProgressRole:
        return shelf::rowProgressText(article, l10n).value_or(QString());
    case VeilRole:
        return shelf::veilName(shelf::veilFor(article, m_offline));
    case TapRole:
        switch (shelf::tapFor(article)) {
        case TapAction::open:
            return QStringLiteral("open");
        case TapAction::reconvert:
            return QStringLiteral("reconvert");
        case TapAction::none:
            return QString();
        }
        return QString();
    case ErrorRole:
        return shelf::conversionError(article, l10n).value_or(QString());
    case SourceLabelRole:
        return shelf::sourceLabel(meta, l10n);
    case TopicsRole:
        return meta.topics;
    case CoverUrlRole: {
        if (!article.downloadedCoverAt || !m_library)
            return QUrl();
        return CoverImageProvider::urlFor(m_library->store().coverFile(meta.id), *article.downloadedCoverAt);
    }
    case SelectedRole:
        return m_selection.contains(meta.id);
    case TileNameRole:
        return shelf::tileName(meta);
    case BylineRole:
        return shelf::byline(meta);
    default:
        return {};
    }
}

QHash<int, QByteArray> ShelfModel::roleNames() const
{
    return {
        {IdRole, "articleId"},
        {TitleRole, "title"},
        {TileNameRole, "tileName"},
        {BylineRole, "byline"},
        {StateRole, "readingState"},
        {StateKeyRole, "stateKey"},
        {StatusRole, "status"},
        {ShortStatusRole, "shortStatus"},
        {PercentRole, "percent"},
        {PercentLabelRole, "percentLabel"},
        {RowProgressRole, "rowProgress"},
        {VeilRole, "veil"},
        {TapRole, "tap"},
        {ErrorRole, "error"},
        {SourceLabelRole, "sourceLabel"},
        {TopicsRole, "topics"},
        {CoverUrlRole, "coverUrl"},
        {SelectedRole, "selected"},
    };
}

} // namespace velmo
