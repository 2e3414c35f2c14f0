#pragma once

// The bibliographic record dialog's state: the fields of an article's record (authors one per line,
// year, title, venue, and whether to discard the other automatic data), the save in progress and the
// error of the last save. save() replaces the record on the server through the library controller.

#include "reading/citation.h"
#include "state/library_controller.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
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
    bool m_replace = false;
    bool m_saving = false;
    QString m_error;
};

} // namespace velmo
