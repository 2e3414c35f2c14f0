#pragma once

// The home tab's sections, each a list of rows by identity that follows the controllers' change
// sets (rows moved, inserted, removed or changed; never a reset): the articles being read (most
// recently read first, with their progress), the newest articles, the ones marked to read, and the
// newest highlights and excerpts. A library without articles or uploads shows the welcome instead.

#include "row_list_model.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class AnnotationsController;
class LibraryController;
class LibraryRootModel;

class HomeModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmo::LibraryRootModel *root READ root WRITE setRoot NOTIFY rootChanged)
    // key (article id), title, coverUrl, percent (0..1), percentLabel.
    Q_PROPERTY(velmo::RowListModel *continueReading READ continueReading CONSTANT)
    // key (article id), title, coverUrl, byline (first author and year), percent, percentLabel.
    Q_PROPERTY(velmo::RowListModel *recentlyAdded READ recentlyAdded CONSTANT)
    Q_PROPERTY(velmo::RowListModel *wantToRead READ wantToRead CONSTANT)
    // key (annotation key), kind ("highlight", "excerpt"), passage (its text), comment, articleId, articleTitle,
    // block (where it starts), when (the date and time, in the interface's language).
    Q_PROPERTY(velmo::RowListModel *recentNotes READ recentNotes CONSTANT)
    // Nothing in the library yet: the welcome shows.
    Q_PROPERTY(bool welcome READ welcome NOTIFY welcomeChanged)

public:
    static constexpr int articlesPerSection = 12;
    static constexpr int notesShown = 8;

    explicit HomeModel(QObject *parent = nullptr);
    ~HomeModel() override;

    [[nodiscard]] LibraryRootModel *root() const;
    void setRoot(LibraryRootModel *root);
    // For tests without a root.
    void setControllers(LibraryController *library, AnnotationsController *annotations);

    [[nodiscard]] RowListModel *continueReading() { return &m_continue; }
    [[nodiscard]] RowListModel *recentlyAdded() { return &m_added; }
    [[nodiscard]] RowListModel *wantToRead() { return &m_want; }
    [[nodiscard]] RowListModel *recentNotes() { return &m_notes; }
    [[nodiscard]] bool welcome() const { return m_welcome; }

Q_SIGNALS:
    void rootChanged();
    void welcomeChanged();

private:
    void refresh();

    QPointer<LibraryRootModel> m_root;
    QPointer<LibraryController> m_library;
    QPointer<AnnotationsController> m_annotations;
    QList<QMetaObject::Connection> m_connections;
    RowListModel m_continue;
    RowListModel m_added;
    RowListModel m_want;
    RowListModel m_notes;
    bool m_welcome = false;
};

} // namespace velmo
