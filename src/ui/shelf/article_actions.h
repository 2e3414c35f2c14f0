#pragma once

// ArticleActions: the per-article commands a shelf offers, as one object the grid, the list, the
// more-options menu and the state tags share. The owning screen sets each command; a command left
// unset is absent, and the menus hide what is absent (collections and the bibliographic record
// join by setting their member). QML calls the commands by article id.

#include "data/local_library.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace velmo {

enum class ReadingState;

class ArticleActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the screens that show articles")
    Q_PROPERTY(bool hasSelect READ hasSelect NOTIFY commandsChanged)
    Q_PROPERTY(bool hasEditRecord READ hasEditRecord NOTIFY commandsChanged)
    Q_PROPERTY(bool hasAddToCollection READ hasAddToCollection NOTIFY commandsChanged)

public:
    using Command = std::function<void(const LocalArticlePtr &)>;
    using StateCommand = std::function<void(const LocalArticlePtr &, ReadingState)>;
    // Finds the article a command names; a command for an id that is gone does nothing.
    using Lookup = std::function<LocalArticlePtr(const QString &)>;

    explicit ArticleActions(Lookup lookup, QObject *parent = nullptr);

    // Every command but these three is always present.
    Command open;
    Command reconvertCommand;
    Command confirmDeleteCommand;
    StateCommand setReadingStateCommand;
    Command editRecordCommand;
    Command selectCommand;
    Command addToCollectionCommand;
    Command savePdfCommand;

    [[nodiscard]] bool hasSelect() const { return bool(selectCommand); }
    [[nodiscard]] bool hasEditRecord() const { return bool(editRecordCommand); }
    [[nodiscard]] bool hasAddToCollection() const { return bool(addToCollectionCommand); }
    // Tells the views that a command was set or removed.
    void announce() { Q_EMIT commandsChanged(); }

    Q_INVOKABLE void openArticle(const QString &id) const { run(open, id); }
    Q_INVOKABLE void reconvert(const QString &id) const { run(reconvertCommand, id); }
    Q_INVOKABLE void confirmDelete(const QString &id) const { run(confirmDeleteCommand, id); }
    // `state` is a state key ("notStarted", "want", ...); an unknown key does nothing.
    Q_INVOKABLE void setReadingState(const QString &id, const QString &state) const;
    Q_INVOKABLE void editRecord(const QString &id) const { run(editRecordCommand, id); }
    Q_INVOKABLE void select(const QString &id) const { run(selectCommand, id); }
    Q_INVOKABLE void addToCollection(const QString &id) const { run(addToCollectionCommand, id); }
    Q_INVOKABLE void savePdf(const QString &id) const { run(savePdfCommand, id); }

Q_SIGNALS:
    void commandsChanged();

private:
    void run(const Command &command, const QString &id) const;

    Lookup m_lookup;
};

} // namespace velmo
