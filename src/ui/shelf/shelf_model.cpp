/*
 * Keeps the library's articles that pass the scope and the query as sorted rows, and tells views
 * of changes through row inserts, removals, moves and dataChanged, so they can keep their place. A
 * new library, scope or query goes through refilter, a new sort through setSort, and the library's
 * own changes through applyChanges. Each row holds its article, id and sort key, and m_rowAt maps
 * the id to the same key. Finding a row is a binary search by that key, so the rows must stay in
 * the order of precedes, and both copies of a key must change together.
 */
#include "shelf_model.h"

#include "cover_image_provider.h"
#include "data/local_store.h"
#include "l10n/app_localizations.h"
#include "reading/citation.h"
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
        // An empty list has no first or last index to signal.
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), labelRoles);
    });
}

ShelfModel::~ShelfModel() = default;

void ShelfModel::setLibrary(LibraryController *library, AppSettings *settings)
{
    // Settings come before the library, so that when both change, refilter builds its keys with
    // the new sort. Without settings the last sort stays in force.
    if (settings != m_settings) {
        disconnect(m_settingsConnection);
        m_settings = settings;
        if (m_settings) {
            m_settingsConnection = connect(m_settings, &AppSettings::changed, this, [this] {
                if (m_settings)
                    setSort(m_settings->shelfSort());
            });
            setSort(m_settings->shelfSort());
        }
    }
    if (library == m_library)
        return;
    disconnect(m_libraryConnection);
    m_library = library;
    // Folded titles are cached by article id alone, and another library may hold another title
    // under the same id.
    m_foldedTitles.clear();
    if (m_library)
        m_libraryConnection = connect(m_library, &LibraryController::libraryChanged, this, &ShelfModel::applyChanges);
    // With a null library nothing is wanted, so this empties the list.
    refilter();
}

void ShelfModel::setScope(std::function<bool(const QString &)> scope)
{
    // Two functions cannot be compared, so each call filters again. An empty function means no
    // limit.
    m_scope = std::move(scope);
    refilter();
}

void ShelfModel::setQuery(const ShelfQuery &query)
{
    if (query == m_query)
        return;
    m_query = query;
    // Folded once here, in the same way as the titles, so passes compares like with like. Spaces
    // around the typed text do not count.
    m_needle = foldText(query.text.trimmed());
    refilter();
}

void ShelfModel::setOffline(bool offline)
{
    if (offline == m_offline)
        return;
    m_offline = offline;
    // The veil is the one role that reads m_offline.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {VeilRole});
}

LocalArticlePtr ShelfModel::at(int row) const
{
    // Null for a row outside the list.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).entry : nullptr;
}

int ShelfModel::rowOf(const QString &id) const
{
    // The id gives the key and the key gives the row, without a scan of the list; -1 when the
    // article is not shown.
    const auto placed = m_rowAt.constFind(id);
    return placed == m_rowAt.cend() ? -1 : findRow(*placed);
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
    // The new selection is in place before any signal, so a view that reads SelectedRole at once
    // gets the new mark. Going from {a, b} to {b, c} signals a and c but not b. Selected ids that
    // the filter hides stay selected and are skipped by flip.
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
    // Filled on first use and kept until the article changes. The result refers into the cache, so
    // use it at once or copy it, as keyOf does.
    auto it = m_foldedTitles.find(entry.meta.id);
    if (it == m_foldedTitles.end())
        it = m_foldedTitles.insert(entry.meta.id, foldText(entry.meta.displayTitle()));
    return *it;
}

bool ShelfModel::passes(const LocalArticle &entry) const
{
    // Each filter that is set must hold, and an unset one lets everything through. The scope comes
    // first, which spares folding titles outside it.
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
    // Taken before the walk, since announceCount signals only when the number of rows differs at
    // the end.
    const int before = count();
    QList<std::pair<LocalArticlePtr, SortKey>> wanted;
    if (m_library) {
        const QList<LocalArticlePtr> all = m_library->articles();
        wanted.reserve(all.size());
        for (const LocalArticlePtr &entry : all)
            if (passes(*entry))
                wanted.append({entry, keyOf(*entry)});
        // The library's list is newest first already.
        if (m_sort != ShelfSort::dateAdded)
            std::stable_sort(wanted.begin(), wanted.end(),
                [](const auto &a, const auto &b) { return precedes(a.second, b.second); });
    }
    // Both lists are in the shelf's order: walk them together, removing the rows that are no
    // longer wanted and inserting the new ones in runs.
    int row = 0;
    qsizetype next = 0;
    // With rows A C D and A B D wanted, in that order: A matches and stays, B comes before C and
    // is inserted, C is dropped because D does not come before it, and D matches. An article whose
    // key changed does not match its old row, so it is removed there and inserted at its new
    // place.
    while (row < m_rows.size() || next < wanted.size()) {
        if (row < m_rows.size() && next < wanted.size() && m_rows.at(row).id == wanted.at(next).first->meta.id
            && m_rows.at(row).key == wanted.at(next).second) {
            m_rows[row].entry = wanted.at(next).first;
            ++row;
            ++next;
            continue;
        }
        // The old row goes when nothing wanted is left, or when the next wanted article does not
        // belong before it.
        const bool dropOld = next >= wanted.size()
            || (row < m_rows.size() && !precedes(wanted.at(next).second, m_rows.at(row).key));
        if (dropOld) {
            // Extends the removal over the following rows that also come before the next wanted
            // article, so that the run takes one signal.
            int last = row;
            while (last + 1 < m_rows.size()
                && (next >= wanted.size() || precedes(m_rows.at(last + 1).key, wanted.at(next).second)))
                ++last;
            beginRemoveRows({}, row, last);
            m_rows.remove(row, last - row + 1);
            endRemoveRows();
        } else {
            qsizetype end = next + 1;
            // Row does not move during this loop: the run ends at the first article that belongs
            // after the old row standing there.
            while (end < wanted.size() && (row >= m_rows.size() || precedes(wanted.at(end).second, m_rows.at(row).key)))
                ++end;
            // Qt wants the last row inclusive: three articles at row 2 take rows 2 to 4.
            beginInsertRows({}, row, row + int(end - next) - 1);
            for (qsizetype i = next; i < end; ++i) {
                const auto &[entry, key] = wanted.at(i);
                m_rows.insert(row + int(i - next), Row{entry, key, entry->meta.id});
            }
            endInsertRows();
            row += int(end - next);
            next = end;
        }
    }
    // The walk does not touch the map; it is rebuilt in one pass from the final rows.
    m_rowAt.clear();
    m_rowAt.reserve(m_rows.size());
    for (const Row &shown : std::as_const(m_rows))
        m_rowAt.insert(shown.id, shown.key);
    announceCount(before);
}

// ---- Order --------------------------------------------------------------------------------------

bool ShelfModel::precedes(const SortKey &a, const SortKey &b)
{
    // Articles missing the sorted value go last. Then number, text and finally the date and id
    // decide; a sort leaves the fields it does not use equal, so the comparison falls through
    // them. The sorting, the walk in refilter and the binary search all rely on this one order.
    if (a.missing != b.missing)
        return !a.missing;
    if (a.number != b.number)
        return a.number < b.number;
    if (a.text != b.text)
        return a.text < b.text;
    return newerFirst(a.createdAt, a.id, b.createdAt, b.id);
}

ShelfModel::SortKey ShelfModel::keyOf(const LocalArticle &entry) const
{
    const Article &meta = entry.meta;
    // The defaults are enough for dateAdded: number and text are equal in all keys, and the date
    // and id decide.
    SortKey key{false, 0, QString(), meta.createdAt, meta.id};
    switch (m_sort) {
    case ShelfSort::dateAdded:
        break;
    case ShelfSort::title:
        key.text = foldedTitle(entry);
        break;
    case ShelfSort::firstAuthor: {
        const std::optional<QString> author = firstAuthor(meta.csl.get());
        // A blank name counts as missing, so it sorts last and not first as an empty text would.
        key.missing = !author || author->trimmed().isEmpty();
        if (!key.missing)
            key.text = foldText(author->trimmed());
        break;
    }
    case ShelfSort::year: {
        const std::optional<qint64> year = cslYear(meta.csl.get());
        key.missing = !year;
        // Negated because smaller numbers come first: -2021 sorts before -2019, so the newest year
        // leads.
        key.number = year ? -*year : 0;
        break;
    }
    case ShelfSort::lastRead: {
        // This computer's progress, or the server's when it is newer.
        std::optional<qint64> read;
        // An update time of 0 or less counts as never read. With 300 locally and 500 from the
        // server the key is -500.
        for (const std::optional<Progress> &progress : {entry.progress, meta.progress})
            if (progress && progress->updatedAt > 0)
                read = std::max(read.value_or(0), progress->updatedAt);
        key.missing = !read;
        key.number = read ? -*read : 0;
        break;
    }
    }
    return key;
}

void ShelfModel::setSort(ShelfSort sort)
{
    if (sort == m_sort)
        return;
    m_sort = sort;
    // The filter is not involved: the same articles get new keys and a new order. The work is done
    // on a copy, because each move must be announced against the rows as the views know them.
    QList<Row> target = m_rows;
    for (Row &row : target)
        row.key = keyOf(*row.entry);
    std::stable_sort(target.begin(), target.end(), [](const Row &a, const Row &b) { return precedes(a.key, b.key); });
    // Each row of the new order moved up into its place, one move per row out of place.
    for (int i = 0; i < target.size(); ++i) {
        // Rows above i are settled and both lists hold the same entries, so the search below i
        // always ends. Going from A B C to C A B takes one move, C from 2 to 0.
        if (m_rows.at(i).entry != target.at(i).entry) {
            int from = i + 1;
            while (m_rows.at(from).entry != target.at(i).entry)
                ++from;
            beginMoveRows({}, from, from, {}, i);
            m_rows.move(from, i);
            endMoveRows();
        }
        // Rows that did not move need the new key too. Until the loop ends, the rows below i still
        // carry keys of the old sort, so nothing in it looks a row up by key.
        m_rows[i].key = target.at(i).key;
        m_rowAt.insert(m_rows.at(i).id, m_rows.at(i).key);
    }
}

// ---- Following the library ----------------------------------------------------------------------

int ShelfModel::findRow(const SortKey &key) const
{
    // The search gives a place even for a key that is not in the list, so the id is compared
    // before the row is trusted.
    const int at = insertionRow(key);
    return at < m_rows.size() && m_rows.at(at).id == key.id ? at : -1;
}

int ShelfModel::insertionRow(const SortKey &key) const
{
    // The first row that does not come before the key, or the end of the list. The lambda captures
    // the key, so the searched value is a placeholder.
    const auto at = std::lower_bound(m_rows.cbegin(), m_rows.cend(), nullptr,
        [&](const Row &row, std::nullptr_t) { return precedes(row.key, key); });
    return int(at - m_rows.cbegin());
}

void ShelfModel::insertRow(const LocalArticlePtr &entry)
{
    // The caller makes sure the article is not shown yet; this does not look for an existing row.
    const SortKey key = keyOf(*entry);
    const int row = insertionRow(key);
    beginInsertRows({}, row, row);
    m_rows.insert(row, Row{entry, key, entry->meta.id});
    m_rowAt.insert(entry->meta.id, key);
    endInsertRows();
}

void ShelfModel::removeRowAt(int row)
{
    beginRemoveRows({}, row, row);
    // The id is read from the row, so the map entry goes before the row does.
    m_rowAt.remove(m_rows.at(row).id);
    m_rows.removeAt(row);
    endRemoveRows();
}

void ShelfModel::rowChanged(int row, const QList<int> &roles)
{
    const QModelIndex at = index(row);
    // Qt takes an empty role list to mean that any role may have changed.
    Q_EMIT dataChanged(at, at, roles);
}

void ShelfModel::applyChanges(const LibraryChangeSet &changes)
{
    if (!m_library || !changes.touchesArticles())
        return;
    if (changes.reset) {
        // A reset may touch any title, so the whole cache goes and the list is compared anew.
        m_foldedTitles.clear();
        refilter();
        return;
    }
    const int before = count();
    for (const QString &id : changes.removed) {
        // Dropped for hidden articles too, since filtering caches titles of articles it then
        // rejects.
        m_foldedTitles.remove(id);
        const int row = rowOf(id);
        if (row >= 0)
            removeRowAt(row);
    }
    // Brings one article in line with the library: a shown one is updated, moved or removed, a
    // hidden one is inserted if it now passes. An id the library no longer has gives a null entry
    // and is treated as not wanted.
    const auto place = [this](const QString &id) {
        // This must come before passes and keyOf, which would otherwise filter and sort a renamed
        // article by its old title.
        m_foldedTitles.remove(id);
        const LocalArticlePtr entry = m_library->byId(id);
        // Found through the old key, so this must run before the row or the map gets a new one.
        const int row = rowOf(id);
        const bool wanted = entry && passes(*entry);
        if (row >= 0 && wanted) {
            const SortKey key = keyOf(*entry);
            m_rows[row].entry = entry;
            if (key != m_rows.at(row).key) {
                // Its place changed (a new title, the last read): one move.
                m_rows[row].key = key;
                m_rowAt.insert(id, key);
                // The other rows are still in order, so walking past neighbours from the old place
                // finds the new one. At most one of the two loops moves.
                int to = row;
                while (to > 0 && precedes(key, m_rows.at(to - 1).key))
                    --to;
                while (to + 1 < m_rows.size() && precedes(m_rows.at(to + 1).key, key))
                    ++to;
                if (to != row) {
                    // Qt counts the target before the row is taken out, QList::move after it: from
                    // row 2 down to row 5 the call gets 6 and the list 5. Going up, both are the
                    // same.
                    beginMoveRows({}, row, row, {}, to > row ? to + 1 : to);
                    m_rows.move(row, to);
                    endMoveRows();
                }
                // Signalled at the new row, after the move has ended.
                rowChanged(to);
                return;
            }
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
    // An id listed as both changed and added is already shown by now, if it passes, so it is
    // updated and not inserted twice.
    for (const QString &id : changes.added)
        place(id);
    // Compared once for the whole batch: one article out and one in sends no countChanged.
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
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ShelfModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid, foreign and out-of-range indexes, so the access to m_rows below stays
    // within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LocalArticle &article = *m_rows.at(index.row()).entry;
    const Article &meta = article.meta;
    // Labels are in English until settings are given.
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
        // The raw fraction of the local progress; percentLabel shows the same value times 100.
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
        // The download time serves as the stamp, so a cover downloaded again gets a new address.
        // Without a cover or a library the address is empty.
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
    // QML delegates read the roles by these names, so renaming one here means changing the
    // delegates that use it.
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
