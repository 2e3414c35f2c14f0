#pragma once

// The terms screen's state: which case it shows (first acceptance, or a new version of terms the
// account accepted before), the tick box, the request that records the acceptance, and its error.
// The profile comes from the library root that asked for acceptance (or, in tests, setProfile).

#include "data/auth_api.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velmo {

class AppSettings;
class LibraryRootModel;

class TermsAcceptModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The library root whose profile asked for acceptance.
    Q_PROPERTY(velmo::LibraryRootModel *root READ root WRITE setRoot NOTIFY profileChanged)
    // True when the account never accepted terms; false when a new version replaces accepted ones.
    Q_PROPERTY(bool firstAcceptance READ firstAcceptance NOTIFY profileChanged)
    Q_PROPERTY(QString name READ name NOTIFY profileChanged)
    Q_PROPERTY(QString email READ email NOTIFY profileChanged)
    // The version shown and sent: the server's, or the fallback when it names none.
    Q_PROPERTY(QString version READ version NOTIFY profileChanged)
    // The tick box "I have read and accept".
    Q_PROPERTY(bool accepted READ accepted WRITE setAccepted NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    // "Accept and continue" is enabled only while the box is ticked and nothing runs.
    Q_PROPERTY(bool canAccept READ canAccept NOTIFY stateChanged)

public:
    explicit TermsAcceptModel(QObject *parent = nullptr);
    TermsAcceptModel(AppSettings &settings, MeProfile profile, QObject *parent = nullptr);
    ~TermsAcceptModel() override;

    [[nodiscard]] LibraryRootModel *root() const;
    void setRoot(LibraryRootModel *root);
    void setProfile(const MeProfile &profile);

    [[nodiscard]] bool firstAcceptance() const;
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString email() const;
    [[nodiscard]] QString version() const;
    [[nodiscard]] bool accepted() const { return m_accepted; }
    void setAccepted(bool accepted);
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] bool canAccept() const { return m_accepted && !m_busy; }

    // Records the acceptance on the server, mirrors the new profile into the settings and, if this
    // screen still exists, emits termsAccepted. Does nothing without a stored session.
    QCoro::Task<> accept();
    Q_INVOKABLE void requestAccept();

    // Open a document in the browser; a browser that cannot be opened shows the error.
    Q_INVOKABLE void openTerms();
    Q_INVOKABLE void openPrivacy();

Q_SIGNALS:
    void profileChanged();
    void stateChanged();
    // The server recorded the acceptance; the library may show.
    void termsAccepted();

private:
    void openDocument(bool terms);
    void setError(const QString &error);

    AppSettings *m_settings = nullptr;
    QPointer<LibraryRootModel> m_root;
    std::optional<MeProfile> m_profile;
    bool m_accepted = false;
    bool m_busy = false;
    QString m_error;
};

} // namespace velmo
