#pragma once

// The results the search screen shows, one row per result, in order. A new search removes the old
// rows and inserts the new ones; "Load more" appends; when whether a result is being added or is
// in the library changes, only the rows whose button changed report it.

#include "data/search.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace velmo {

class SearchResultsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by SearchScreenModel")

public:
    // The one button of a result card, the first that applies.
    enum Action { Adding, InLibrary, OpenPage, Add };
    Q_ENUM(Action)

    enum Role {
        TitleRole = Qt::UserRole + 1,
        BylineRole,
        VenueRole,
        HasPdfRole,
        ActionRole,
        CanOpenPageRole,
    };

    using ActionOf = std::function<Action(const SearchResult &)>;

    explicit SearchResultsModel(ActionOf actionOf, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<SearchResult> &results() const { return m_results; }
    [[nodiscard]] const SearchResult *at(int row) const;
    [[nodiscard]] Action action(int row) const { return m_actions.value(row, Add); }

    // Replaces every row (a new search, a clear).
    void replace(QList<SearchResult> results);
    void append(const QList<SearchResult> &results);
    // Recomputes each row's button and reports the rows whose button changed.
    void refreshActions();

private:
    ActionOf m_actionOf;
    QList<SearchResult> m_results;
    QList<Action> m_actions;
};

} // namespace velmo
