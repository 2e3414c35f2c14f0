#pragma once

// ShelfModel: the filtered articles of a shelf as a list model, in the order the settings choose
// (newest first by default; a change of it moves rows, never resets).
// It follows the library controller's change sets: an added, removed or changed article becomes one
// row insert, remove or dataChanged, found by the article's id (never a reset), so that a sync pass
// keeps the view's scroll position, open menus and selection. A new query is applied as the
// difference between the old and the new rows, with the query text folded once per query and each
// title folded once per change of its article. The selection (an insertion-ordered id set) is a
// role: one dataChanged per toggled row.

#include "data/ordered_map.h"
#include "state/settings.h"
#include "state/shelf_query.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace velmo {

class LibraryController;

class ShelfModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the screens that show a shelf")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole, // display title
        StateRole, // wire name of currentState ("not_started" ...)
        StateKeyRole, // enum name of currentState ("notStarted" ...)
        StatusRole, // "queued", "converting", "ready", "error"
        ShortStatusRole, // status word, or "" when the percent shows
        PercentRole, // 0..1
        PercentLabelRole,
        RowProgressRole, // the list row's progress text, or "" for the bar
        VeilRole, // "", "queued", "converting", "error", "notDownloaded"
        TapRole, // "", "open", "reconvert"
        ErrorRole, // why the conversion failed, as a sentence, or ""
        SourceLabelRole,
        TopicsRole, // list of strings
        CoverUrlRole, // file URL with the cover's stamp, or empty
        SelectedRole,
        TileNameRole, // title, first author and year, for tooltips and screen readers
        BylineRole, // first author(s) and year, after the title in the list
    };
    Q_ENUM(Role)

    explicit ShelfModel(QObject *parent = nullptr);
    ~ShelfModel() override;

    // The library whose articles this shelf shows; null shows nothing. `settings` gives the language
    // of the labels (English without).
    void setLibrary(LibraryController *library, AppSettings *settings);
    // Only articles whose id passes this limit show (a collection's articles); none shows all.
    void setScope(std::function<bool(const QString &)> scope);

    [[nodiscard]] ShelfSort sort() const { return m_sort; }
    // Reorders the shown rows by moves. The library's settings set it (and follow its changes).
    void setSort(ShelfSort sort);

    [[nodiscard]] const ShelfQuery &query() const { return m_query; }
    void setQuery(const ShelfQuery &query);
    [[nodiscard]] bool offline() const { return m_offline; }
    void setOffline(bool offline);

    // The rows shown.
    [[nodiscard]] int count() const { return int(m_rows.size()); }
    [[nodiscard]] LocalArticlePtr at(int row) const;
    [[nodiscard]] int rowOf(const QString &id) const;
    [[nodiscard]] QStringList shownIds() const;

    // Selection (kept across queries; ids of articles that left the library stay until cleared).
    [[nodiscard]] const OrderedSet<QString> &selection() const { return m_selection; }
    [[nodiscard]] bool isSelected(const QString &id) const { return m_selection.contains(id); }
    void setSelection(const OrderedSet<QString> &selection);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    // Where an article goes in the order: articles without the value last, then the number
    // (ascending; orders newest first store it negated), the folded text, and newest first by id.
    struct SortKey
    {
        bool missing = false;
        qint64 number = 0;
        QString text;
        qint64 createdAt = 0;
        QString id;
        friend bool operator==(const SortKey &, const SortKey &) = default;
    };
    struct Row
    {
        LocalArticlePtr entry;
        SortKey key; // as placed, to find the row again when the entry changes
        QString id;
    };
    [[nodiscard]] static bool precedes(const SortKey &a, const SortKey &b);
    [[nodiscard]] SortKey keyOf(const LocalArticle &entry) const;

    void applyChanges(const LibraryChangeSet &changes);
    void refilter();
    [[nodiscard]] bool passes(const LocalArticle &entry) const;
    [[nodiscard]] const QString &foldedTitle(const LocalArticle &entry) const;
    [[nodiscard]] int findRow(const SortKey &key) const;
    [[nodiscard]] int insertionRow(const SortKey &key) const;
    void insertRow(const LocalArticlePtr &entry);
    void removeRowAt(int row);
    void rowChanged(int row, const QList<int> &roles = {});
    void announceCount(int before);

    QPointer<LibraryController> m_library;
    QPointer<AppSettings> m_settings;
    QMetaObject::Connection m_libraryConnection;
    QMetaObject::Connection m_languageConnection;
    std::function<bool(const QString &)> m_scope;
    ShelfQuery m_query;
    QString m_needle; // the query text, trimmed and folded
    bool m_offline = false;
    QList<Row> m_rows;
    QHash<QString, SortKey> m_rowAt; // the key of every shown id, as placed
    ShelfSort m_sort = ShelfSort::dateAdded;
    QMetaObject::Connection m_settingsConnection;
    mutable QHash<QString, QString> m_foldedTitles; // by article id
    OrderedSet<QString> m_selection;
};

} // namespace velmo
