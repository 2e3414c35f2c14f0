#pragma once

// The editors of collections. Both hold only the values being edited until "Save" (or "Create
// collection"); every change goes through the annotations controller.
//
// NewCollectionSheetModel creates a collection, or edits one: name, description, colour and the
// chosen articles (an insertion-ordered set that keeps ids no longer in the library, so saving
// gives them back). When the edited collection disappears meanwhile (a sync brought its deletion),
// the sheet keeps the user's values and says so; "Save" then creates it again with them, rather
// than losing the edits.
//
// AddToCollectionModel chooses the collections one article belongs to; "Save" adds the article
// to every chosen collection that lacks it and removes every occurrence from the others.

#include "article_checklist_model.h"
#include "collections_link.h"
#include "data/annotations.h"
#include "data/ordered_map.h"
#include "row_list_model.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velmo {

class NewCollectionSheetModel : public CollectionsLink
{
    Q_OBJECT
    QML_ELEMENT
    // The edited collection's id, "" when creating.
    Q_PROPERTY(QString editingId READ editingId NOTIFY started)
    Q_PROPERTY(bool editing READ editing NOTIFY started)
    // Editing a collection that is no longer live: "Save" creates it again.
    Q_PROPERTY(bool editingGone READ editingGone NOTIFY editingGoneChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)
    // A colour name: "teal", "orange", "pink", "blue", "purple", "green".
    Q_PROPERTY(QString color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QStringList colors READ colors CONSTANT)
    Q_PROPERTY(int chosenCount READ chosenCount NOTIFY chosenChanged)
    Q_PROPERTY(QString chosenLabel READ chosenLabel NOTIFY chosenChanged)
    // The name, trimmed, is not empty.
    Q_PROPERTY(bool canSave READ canSave NOTIFY nameChanged)
    Q_PROPERTY(velmo::ArticleChecklistModel *articles READ articles CONSTANT)

public:
    explicit NewCollectionSheetModel(QObject *parent = nullptr);
    explicit NewCollectionSheetModel(AppSettings *settings, QObject *parent = nullptr);
    ~NewCollectionSheetModel() override;

    // Sets the sheet up once, as it opens: editing `editingId` ("" to create), with the ids
    // checked at the start.
    Q_INVOKABLE void start(const QString &editingId, const QStringList &initialIds);

    [[nodiscard]] QString editingId() const { return m_editing ? m_editing->id : QString(); }
    [[nodiscard]] bool editing() const { return m_editing.has_value(); }
    [[nodiscard]] bool editingGone() const { return m_editingGone; }
    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString &name);
    [[nodiscard]] QString description() const { return m_description; }
    void setDescription(const QString &description);
    [[nodiscard]] QString color() const;
    void setColor(const QString &color);
    [[nodiscard]] static QStringList colors();
    [[nodiscard]] int chosenCount() const { return int(m_chosen.size()); }
    [[nodiscard]] QString chosenLabel() const;
    [[nodiscard]] bool canSave() const { return !m_name.trimmed().isEmpty(); }
    [[nodiscard]] ArticleChecklistModel *articles() const { return m_articles; }
    [[nodiscard]] QStringList chosenIds() const { return m_chosen.values(); }

    Q_INVOKABLE [[nodiscard]] bool isChosen(const QString &articleId) const { return m_chosen.contains(articleId); }
    Q_INVOKABLE void toggle(const QString &articleId);
    // Creates or updates the collection; answers its id ("" when the name is blank or there is no
    // controller).
    Q_INVOKABLE QString save();

Q_SIGNALS:
    void started();
    void editingGoneChanged();
    void nameChanged();
    void descriptionChanged();
    void colorChanged();
    void chosenChanged();

protected:
    void refresh() override;

private:
    std::optional<Collection> m_editing;
    bool m_editingGone = false;
    QString m_name;
    QString m_description;
    CollectionColor m_color = CollectionColor::teal;
    OrderedSet<QString> m_chosen;
    ArticleChecklistModel *m_articles;
};

class AddToCollectionModel : public CollectionsLink
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString articleId READ articleId NOTIFY started)
    Q_PROPERTY(QString articleTitle READ articleTitle NOTIFY started)
    // key (collection id), name, color, checked; in the controller's order.
    Q_PROPERTY(velmo::RowListModel *collections READ collections CONSTANT)

public:
    explicit AddToCollectionModel(QObject *parent = nullptr);
    explicit AddToCollectionModel(AppSettings *settings, QObject *parent = nullptr);
    ~AddToCollectionModel() override;

    // Sets the sheet up once, as it opens: the collections that hold the article are chosen.
    Q_INVOKABLE void start(const QString &articleId);

    [[nodiscard]] QString articleId() const { return m_articleId; }
    [[nodiscard]] QString articleTitle() const { return m_articleTitle; }
    [[nodiscard]] RowListModel *collections() { return &m_rows; }
    [[nodiscard]] const QSet<QString> &chosen() const { return m_chosen; }

    Q_INVOKABLE void toggle(const QString &collectionId);
    // A collection made from this sheet ("+ New collection") already holds the article: it joins
    // the chosen ones.
    Q_INVOKABLE void addCreated(const QString &collectionId);
    Q_INVOKABLE void save();

Q_SIGNALS:
    void started();

protected:
    void refresh() override;

private:
    QString m_articleId;
    QString m_articleTitle;
    QSet<QString> m_chosen;
    RowListModel m_rows;
};

} // namespace velmo
