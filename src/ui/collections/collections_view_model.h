#pragma once

// The collections view of the library tab: one card per live collection (in the controller's
// order: by folded name) with its colour, name, article count, read count and the covers of its
// first four articles, and the summary of collections and distinct articles. Counts are computed
// once per published change of the annotations controller (which forwards the library's), never
// while painting; cards change by key, so a sync pass keeps the grid's scroll position.

#include "collections_link.h"
#include "row_list_model.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class CollectionsViewModel : public CollectionsLink
{
    Q_OBJECT
    QML_ELEMENT
    // key (collection id), name, color (colour name), count, subtitle ("2 articles · 1 read"),
    // covers (up to four maps {url, title}).
    Q_PROPERTY(velmo::RowListModel *cards READ cards CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY summaryChanged)
    // "3 collections · 5 articles".
    Q_PROPERTY(QString summary READ summary NOTIFY summaryChanged)

public:
    explicit CollectionsViewModel(QObject *parent = nullptr);
    explicit CollectionsViewModel(AppSettings *settings, QObject *parent = nullptr);
    ~CollectionsViewModel() override;

    [[nodiscard]] RowListModel *cards() { return &m_cards; }
    [[nodiscard]] bool empty() const { return m_cards.rowCount() == 0; }
    [[nodiscard]] QString summary() const { return m_summary; }

    // The grid's layout for the width of the whole view (see collection_format.h).
    Q_INVOKABLE [[nodiscard]] static int columnsFor(double viewWidth);
    Q_INVOKABLE [[nodiscard]] static double cardWidth(double viewWidth);
    Q_INVOKABLE [[nodiscard]] static double cardHeight(double viewWidth);

Q_SIGNALS:
    void summaryChanged();

protected:
    void refresh() override;

private:
    RowListModel m_cards;
    QString m_summary;
};

} // namespace velmo
