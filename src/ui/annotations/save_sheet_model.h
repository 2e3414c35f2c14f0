#pragma once

// The save sheet's state: the passage to save (an anchor on the original text, its text and the
// translated text shown beside it), the work chosen for it (the work last saved into while it is
// live, else the first by name), the preview citation and the save itself.

#include "data/annotations.h"
#include "row_list_model.h"
#include "state/annotations_controller.h"
#include "state/library_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class AppSettings;

class SaveSheetModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmo::LibraryController *library READ library WRITE setLibrary NOTIFY controllersChanged)
    Q_PROPERTY(
        velmo::AnnotationsController *annotations READ annotations WRITE setAnnotations NOTIFY controllersChanged)
    Q_PROPERTY(QString articleId READ articleId WRITE setArticleId NOTIFY changed)
    // What the reader asks to save: startBlock, startOffset, endBlock, endOffset, text, translated.
    Q_PROPERTY(QVariantMap passage READ passage WRITE setPassage NOTIFY changed)
    Q_PROPERTY(QString quote READ quote NOTIFY changed)
    Q_PROPERTY(QString translated READ translated NOTIFY changed)
    Q_PROPERTY(QString citation READ citation NOTIFY changed)
    Q_PROPERTY(QString selectedWorkId READ selectedWorkId WRITE selectWork NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    // Live works by name: key (the work id), name, styleLabel.
    Q_PROPERTY(velmo::RowListModel *works READ works CONSTANT)

public:
    explicit SaveSheetModel(QObject *parent = nullptr);
    explicit SaveSheetModel(AppSettings &settings, QObject *parent = nullptr);

    [[nodiscard]] LibraryController *library() const { return m_library; }
    void setLibrary(LibraryController *library);
    [[nodiscard]] AnnotationsController *annotations() const { return m_annotations; }
    void setAnnotations(AnnotationsController *annotations);
    [[nodiscard]] QString articleId() const { return m_articleId; }
    void setArticleId(const QString &id);
    [[nodiscard]] QVariantMap passage() const { return m_passage; }
    void setPassage(const QVariantMap &passage);
    [[nodiscard]] Anchor anchor() const;
    [[nodiscard]] QString quote() const { return m_passage.value(QStringLiteral("text")).toString(); }
    [[nodiscard]] QString translated() const { return m_passage.value(QStringLiteral("translated")).toString(); }
    [[nodiscard]] QString citation() const;
    [[nodiscard]] QString selectedWorkId() const { return m_selectedWorkId; }
    // Any live work; other ids are ignored.
    void selectWork(const QString &workId);
    [[nodiscard]] bool canSave() const;
    [[nodiscard]] RowListModel *works() { return &m_works; }

    // Saves the passage into the selected work with the comment (trimmed; blank is none) and
    // remembers that work for the next save; answers the new excerpt's id, "" when nothing was saved.
    Q_INVOKABLE QString save(const QString &comment);

Q_SIGNALS:
    void controllersChanged();
    void changed();

private:
    void refresh();

    AppSettings *m_settings = nullptr;
    QPointer<LibraryController> m_library;
    QPointer<AnnotationsController> m_annotations;
    QMetaObject::Connection m_annotationsChanges;
    QString m_articleId;
    QVariantMap m_passage;
    QString m_selectedWorkId;
    bool m_chosen = false; // the opening choice of work was made
    RowListModel m_works;
};

} // namespace velmo
