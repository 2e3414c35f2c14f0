#pragma once

// The work view's state and actions: the work's name and citation style, its live excerpts in
// reading order with their short citations (from the article's record, or the one the excerpt
// saved when the article is gone), comment and deletion of excerpts, renaming and deletion of the
// work, and the export: a sync so the server holds every local change, the request, then the bytes
// held until the view's save dialog hands over a file (or is cancelled).

#include "row_list_model.h"
#include "state/annotations_controller.h"
#include "state/library_controller.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velmo {

class ApiException;
class AppLocalizations;
class AppSettings;

class WorkViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmo::LibraryController *library READ library WRITE setLibrary NOTIFY annotationsChanged)
    Q_PROPERTY(
        velmo::AnnotationsController *annotations READ annotations WRITE setAnnotations NOTIFY annotationsChanged)
    Q_PROPERTY(QString workId READ workId WRITE setWorkId NOTIFY workIdChanged)
    // False when the work is deleted or unknown: the view is empty.
    Q_PROPERTY(bool live READ live NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    // 0 ABNT, 1 APA, 2 IEEE.
    Q_PROPERTY(int styleIndex READ styleIndex NOTIFY changed)
    Q_PROPERTY(QString styleLabel READ styleLabel NOTIFY changed)
    Q_PROPERTY(bool includeComments READ includeComments WRITE setIncludeComments NOTIFY includeCommentsChanged)
    // From the start of an export until its document is saved, refused or failed.
    Q_PROPERTY(bool exporting READ exporting NOTIFY exportingChanged)
    // One row per live excerpt: key (the excerpt id), text, citation, title, comment, hasComment,
    // incomplete, inLibrary, articleId, startBlock.
    Q_PROPERTY(velmo::RowListModel *excerpts READ excerpts CONSTANT)

public:
    explicit WorkViewModel(QObject *parent = nullptr);
    explicit WorkViewModel(AppSettings &settings, QObject *parent = nullptr);
    ~WorkViewModel() override;

    [[nodiscard]] LibraryController *library() const { return m_library; }
    void setLibrary(LibraryController *library);
    [[nodiscard]] AnnotationsController *annotations() const { return m_annotations; }
    void setAnnotations(AnnotationsController *annotations);
    [[nodiscard]] QString workId() const { return m_workId; }
    void setWorkId(const QString &workId);
    [[nodiscard]] bool live() const { return m_live; }
    [[nodiscard]] QString name() const { return m_name; }
    [[nodiscard]] int styleIndex() const { return m_styleIndex; }
    [[nodiscard]] QString styleLabel() const;
    [[nodiscard]] bool includeComments() const { return m_includeComments; }
    void setIncludeComments(bool include);
    [[nodiscard]] bool exporting() const { return m_exporting; }
    [[nodiscard]] RowListModel *excerpts() { return &m_excerpts; }

    Q_INVOKABLE void setStyle(int styleIndex);
    // Empty or blank names are ignored.
    Q_INVOKABLE void rename(const QString &name);
    Q_INVOKABLE void deleteWork();
    // The comment to edit ("" when none), and its new text (trimmed; empty removes it).
    [[nodiscard]] Q_INVOKABLE QString commentOf(const QString &excerptId) const;
    Q_INVOKABLE void setComment(const QString &excerptId, const QString &text);
    Q_INVOKABLE void deleteExcerpt(const QString &excerptId);

    // "docx" or "pdf". Ignored while an export runs.
    Q_INVOKABLE void exportAs(const QString &format);
    // Writes the exported document to `file` (a local file URL; the format's extension is added
    // to a name without one) and ends the export; false, with a message saying why, when it cannot
    // be written. The next dialogs start in its folder.
    Q_INVOKABLE bool saveExport(const QUrl &file);
    // The folder the save dialog starts in (see startFolder).
    [[nodiscard]] Q_INVOKABLE QUrl saveFolder() const;
    // The suggested file: `fileName` (characters a file name cannot hold replaced) in saveFolder.
    [[nodiscard]] Q_INVOKABLE QUrl suggestedFile(const QString &fileName) const;
    // The save dialog was cancelled: nothing is written.
    Q_INVOKABLE void discardExport();
    // The whole export: answers once the document is ready to save (true) or has failed (false).
    QCoro::Task<bool> runExport(QString format);

    // The snack-bar sentence of a failed export.
    [[nodiscard]] static QString exportErrorMessage(const AppLocalizations &l10n, const ApiException &error);

Q_SIGNALS:
    void annotationsChanged();
    void workIdChanged();
    void changed();
    void includeCommentsChanged();
    void exportingChanged();
    // The document is ready: the view opens its save dialog suggesting `fileName`.
    void exportReady(const QString &fileName);

private:
    void refresh();
    void setExporting(bool exporting);
    [[nodiscard]] const AppLocalizations &l10n() const;

    AppSettings *m_settings = nullptr;
    QPointer<LibraryController> m_library;
    QPointer<AnnotationsController> m_annotations;
    QMetaObject::Connection m_changes;
    QString m_workId;
    bool m_live = false;
    QString m_name;
    int m_styleIndex = 0;
    bool m_includeComments = true;
    bool m_exporting = false;
    QByteArray m_document;
    QString m_format; // of the document held
    RowListModel m_excerpts;
};

} // namespace velmo
