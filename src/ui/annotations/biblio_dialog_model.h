#pragma once

// The bibliographic record dialog's state: the fields of an article's record (authors one per line,
// year, title, venue, type, DOI, volume, issue, pages, publisher, address, and whether to discard the
// other automatic data), the save in progress and the error of the last save. save() replaces the
// record on the server through the library controller; a field emptied is removed from the record.

#include "reading/citation.h"
#include "state/library_controller.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velmo {

class AppSettings;

class BiblioDialogModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmo::LibraryController *library READ library WRITE setLibrary NOTIFY sourceChanged)
    Q_PROPERTY(QString articleId READ articleId WRITE setArticleId NOTIFY sourceChanged)
    Q_PROPERTY(QString authors MEMBER m_authors NOTIFY fieldsChanged)
    Q_PROPERTY(QString year MEMBER m_year NOTIFY fieldsChanged)
    Q_PROPERTY(QString title MEMBER m_title NOTIFY fieldsChanged)
    Q_PROPERTY(QString venue MEMBER m_venue NOTIFY fieldsChanged)
    // The type as an index into the dialog's list (journal article, conference paper, chapter, book,
    // report, thesis, preprint); 0 is "other", which keeps a type the list does not name.
    Q_PROPERTY(int typeIndex READ typeIndex WRITE setTypeIndex NOTIFY fieldsChanged)
    Q_PROPERTY(QString doi MEMBER m_doi NOTIFY fieldsChanged)
    Q_PROPERTY(QString volume MEMBER m_volume NOTIFY fieldsChanged)
    Q_PROPERTY(QString issue MEMBER m_issue NOTIFY fieldsChanged)
    Q_PROPERTY(QString pages MEMBER m_pages NOTIFY fieldsChanged)
    Q_PROPERTY(QString publisher MEMBER m_publisher NOTIFY fieldsChanged)
    Q_PROPERTY(QString url MEMBER m_url NOTIFY fieldsChanged)
    Q_PROPERTY(bool replace MEMBER m_replace NOTIFY fieldsChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    // The sentence of the last failed save, "" when none.
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)

public:
    explicit BiblioDialogModel(QObject *parent = nullptr);
    explicit BiblioDialogModel(AppSettings &settings, QObject *parent = nullptr);
    ~BiblioDialogModel() override;

    [[nodiscard]] LibraryController *library() const { return m_library; }
    void setLibrary(LibraryController *library);
    [[nodiscard]] QString articleId() const { return m_articleId; }
    void setArticleId(const QString &articleId);
    [[nodiscard]] bool saving() const { return m_saving; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] BiblioFields fields() const;
    [[nodiscard]] int typeIndex() const;
    void setTypeIndex(int index);
    // The CSL types of the list, in the dialog's order ("" first: other).
    [[nodiscard]] static const QStringList &typeValues();

    // The starting values from the article's current record.
    Q_INVOKABLE void load();
    // Sends the record; `saved` follows success, `error` is set on failure. Ignored while saving.
    Q_INVOKABLE void save();
    // Answers true when the record was saved.
    QCoro::Task<bool> runSave();

Q_SIGNALS:
    void sourceChanged();
    void fieldsChanged();
    void stateChanged();
    void saved();

private:
    AppSettings *m_settings = nullptr;
    QPointer<LibraryController> m_library;
    QString m_articleId;
    QString m_authors;
    QString m_year;
    QString m_title;
    QString m_venue;
    QString m_type;
    QString m_doi;
    QString m_volume;
    QString m_issue;
    QString m_pages;
    QString m_publisher;
    QString m_url;
    BiblioFields m_start; // as loaded: what an emptied field removes
    bool m_replace = false;
    bool m_saving = false;
    QString m_error;
};

} // namespace velmo
