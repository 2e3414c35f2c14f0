#pragma once

// One collection's page: its name, colour, description and read progress over all its articles,
// and a shelf of its articles with the screen's own filters. It is a library screen model limited
// to the collection (the grid, filters and menus are the library's), with the library screen's
// article actions copied without `select`: a collection's shelf has no multiple selection.
//
// When the collection is no longer live (deleted here, or by a sync from another device), the
// model asks once, and only once, for the page to close (closeRequested).

#include "library_screen_model.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE("state/annotations_controller.h")
Q_MOC_INCLUDE("state/library_controller.h")

namespace velmo {

class CollectionScreenModel : public LibraryScreenModel
{
    Q_OBJECT
    QML_ELEMENT
    // The controllers the page's sheets are given.
    Q_PROPERTY(velmo::LibraryController *libraryController READ library NOTIFY controllersChanged)
    Q_PROPERTY(velmo::AnnotationsController *annotationsController READ annotations NOTIFY controllersChanged)
    Q_PROPERTY(QString collectionId READ collectionId WRITE setCollectionId NOTIFY collectionChanged)
    // The library screen's actions, whose commands this screen's own bundle copies (but `select`).
    Q_PROPERTY(
        velmo::ArticleActions *sourceActions READ sourceActions WRITE setSourceActions NOTIFY sourceActionsChanged)
    // The collection is live; false once it is gone (the page then shows an empty bar and closes).
    Q_PROPERTY(bool exists READ exists NOTIFY collectionChanged)
    Q_PROPERTY(QString name READ name NOTIFY collectionChanged)
    Q_PROPERTY(QString color READ color NOTIFY collectionChanged)
    Q_PROPERTY(QString description READ description NOTIFY collectionChanged)
    Q_PROPERTY(QStringList articleIds READ articleIds NOTIFY collectionChanged)
    // "2 of 5 read" over the whole collection, whatever the filters; the bar's fill, 0 when empty.
    Q_PROPERTY(QString readLine READ readLine NOTIFY collectionChanged)
    Q_PROPERTY(double readFraction READ readFraction NOTIFY collectionChanged)
    // The collection holds no article of the library.
    Q_PROPERTY(bool collectionEmpty READ collectionEmpty NOTIFY collectionChanged)
    // It holds some, but none passes the filters.
    Q_PROPERTY(bool filteredEmpty READ filteredEmpty NOTIFY filteredEmptyChanged)

public:
    explicit CollectionScreenModel(QObject *parent = nullptr);
    explicit CollectionScreenModel(AppSettings *settings, QObject *parent = nullptr);
    ~CollectionScreenModel() override;

    void setControllers(LibraryController *library, AnnotationsController *annotations) override;

    [[nodiscard]] QString collectionId() const { return m_collectionId; }
    void setCollectionId(const QString &id);
    [[nodiscard]] ArticleActions *sourceActions() const { return m_sourceActions; }
    void setSourceActions(ArticleActions *source);

    [[nodiscard]] bool exists() const { return m_collection.has_value(); }
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString color() const;
    [[nodiscard]] QString description() const;
    [[nodiscard]] QStringList articleIds() const;
    [[nodiscard]] QString readLine() const;
    [[nodiscard]] double readFraction() const;
    [[nodiscard]] bool collectionEmpty() const { return m_articles.isEmpty(); }
    [[nodiscard]] bool filteredEmpty() const;
    [[nodiscard]] int closeRequests() const { return m_closeRequested ? 1 : 0; }

    // The rename dialog's answer: trimmed by the controller, a blank name ignored.
    Q_INVOKABLE void rename(const QString &name);
    // "Delete collection?" and its explanation.
    [[nodiscard]] Q_INVOKABLE QString deleteTitle() const;
    [[nodiscard]] Q_INVOKABLE QString deleteExplanation() const;
    // The confirmation answered yes: the collection is deleted and the page closes (once).
    Q_INVOKABLE void deleteConfirmed();

Q_SIGNALS:
    void collectionChanged();
    void controllersChanged();
    void sourceActionsChanged();
    void filteredEmptyChanged();
    // The page should close; emitted at most once in the model's life.
    void closeRequested();

protected:
    [[nodiscard]] QList<LocalArticlePtr> filterArticles() const override;

private:
    void refresh();
    void requestClose();

    QString m_collectionId;
    QPointer<ArticleActions> m_sourceActions;
    QMetaObject::Connection m_changes;
    std::optional<Collection> m_collection;
    QList<LocalArticlePtr> m_articles; // live articles of the collection, in the library's order
    QSet<QString> m_scope;
    bool m_closeRequested = false;
};

} // namespace velmo
