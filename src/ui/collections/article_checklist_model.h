#pragma once

// The article list of the new-collection sheet: every article of the library in the library's
// order, with a check mark for the ids the sheet has chosen. Rows hold the library's entries (no
// copies) and compute their title only when a view asks, so a library of 10,000 articles opens at
// once and a view builds only the rows it shows. A change of the library updates rows by id
// (removes, inserts, moves, dataChanged), never a reset.

#include "data/local_library.h"
#include "data/ordered_map.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class ArticleChecklistModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the new-collection sheet")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, CheckedRole };
    Q_ENUM(Role)

    // `chosen` is the sheet's set; it outlives the model.
    explicit ArticleChecklistModel(const OrderedSet<QString> &chosen, QObject *parent = nullptr);

    // Brings the rows to `articles` (in the order shown).
    void setArticles(const QList<LocalArticlePtr> &articles);
    // The check mark of this article changed; of every article (a new chosen set).
    void chosenChanged(const QString &id);
    void allChosenChanged();
    [[nodiscard]] int rowOf(const QString &id) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    void reindex(int from);

    const OrderedSet<QString> &m_chosen;
    QList<LocalArticlePtr> m_rows;
    QHash<QString, int> m_rowOf;
};

} // namespace velmo
