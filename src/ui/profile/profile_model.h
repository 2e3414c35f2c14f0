#pragma once

// The profile screen's state and actions: the signed-in user (read from the server once, otherwise
// the mirror kept in the settings), the avatar, the plan's quotas, the theme and language choices,
// the preference rows, and the account actions (edit name, sign out, delete the account) with the
// working state the screen shows while one of them runs.
//
// Sign-out and the clean-up after deletion belong to the library root; the screen hands the root
// over (`root`), tests hand over the two operations directly (setAccountActions).

#include "data/auth_api.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace velmo {

class AppSettings;
class LibraryRootModel;

class ProfileModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmo::LibraryRootModel *root READ root WRITE setRoot NOTIFY rootChanged)
    // True until the profile request has ended (or, without a session, until start()).
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The name as shown: "Loading…" while loading with no name known, "—" with none at all.
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    // A name is known, so it can be edited.
    Q_PROPERTY(bool canEditName READ canEditName NOTIFY changed)

    // The avatar: the fetched picture or the packaged one; avatarLoaded once the fetch ended.
    Q_PROPERTY(QUrl avatarSource READ avatarSource NOTIFY avatarChanged)
    Q_PROPERTY(bool avatarLoaded READ avatarLoaded NOTIFY avatarChanged)

    // Plan card: absent when neither quota is positive.
    Q_PROPERTY(bool showPlan READ showPlan NOTIFY changed)
    Q_PROPERTY(bool showStorage READ showStorage NOTIFY changed)
    Q_PROPERTY(QString storageText READ storageText NOTIFY changed)
    Q_PROPERTY(double storageFraction READ storageFraction NOTIFY changed)
    Q_PROPERTY(bool showTranslation READ showTranslation NOTIFY changed)
    Q_PROPERTY(QString translationText READ translationText NOTIFY changed)
    Q_PROPERTY(double translationFraction READ translationFraction NOTIFY changed)

    // "system", "light" or "dark".
    Q_PROPERTY(QString themeMode READ themeMode NOTIFY changed)
    // "", "pt" or "en": the stored language preference.
    Q_PROPERTY(QString languagePreference READ languagePreference NOTIFY changed)
    Q_PROPERTY(QString languageValue READ languageValue NOTIFY changed)
    Q_PROPERTY(QString referenceFormat READ referenceFormat NOTIFY changed)
    Q_PROPERTY(QString sourcesValue READ sourcesValue NOTIFY changed)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)

    // Deleting asks for the password unless the loaded profile says the account has none.
    Q_PROPERTY(bool needsPassword READ needsPassword NOTIFY changed)
    // The working dialog: shown while signing out or deleting, with its line of text.
    Q_PROPERTY(bool working READ working NOTIFY workingChanged)
    Q_PROPERTY(QString workingText READ workingText NOTIFY workingChanged)

public:
    using AccountAction = std::function<QCoro::Task<>()>;

    explicit ProfileModel(QObject *parent = nullptr);
    explicit ProfileModel(AppSettings &settings, QObject *parent = nullptr);
    ~ProfileModel() override;

    [[nodiscard]] LibraryRootModel *root() const;
    void setRoot(LibraryRootModel *root);
    // The library's sign-out and its clean-up after deletion (what `root` provides in the app).
    void setAccountActions(AccountAction signOut, AccountAction accountDeleted);

    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString displayName() const;
    [[nodiscard]] QString email() const;
    [[nodiscard]] bool canEditName() const;
    [[nodiscard]] const std::optional<MeProfile> &profile() const { return m_profile; }

    [[nodiscard]] QUrl avatarSource() const;
    [[nodiscard]] bool avatarLoaded() const { return m_avatarLoaded; }
    [[nodiscard]] static QUrl fallbackAvatar();

    [[nodiscard]] bool showPlan() const { return showStorage() || showTranslation(); }
    [[nodiscard]] bool showStorage() const;
    [[nodiscard]] QString storageText() const;
    [[nodiscard]] double storageFraction() const;
    [[nodiscard]] bool showTranslation() const;
    [[nodiscard]] QString translationText() const;
    [[nodiscard]] double translationFraction() const;

    [[nodiscard]] QString themeMode() const;
    [[nodiscard]] QString languagePreference() const;
    [[nodiscard]] QString languageValue() const;
    [[nodiscard]] QString referenceFormat() const;
    [[nodiscard]] QString sourcesValue() const;
    [[nodiscard]] static QString versionText();

    [[nodiscard]] bool needsPassword() const;
    [[nodiscard]] bool working() const { return !m_workingText.isEmpty(); }
    [[nodiscard]] QString workingText() const { return m_workingText; }

    // Loads the profile and fetches the avatar (once; later calls do nothing).
    Q_INVOKABLE void start();
    [[nodiscard]] QCoro::Task<> loadProfile();
    [[nodiscard]] QCoro::Task<> fetchAvatar();

    // Stores "light" or "dark".
    Q_INVOKABLE void setTheme(const QString &mode);

    // The name the edit prompt starts from: the loaded name, else the stored one; empty with neither.
    Q_INVOKABLE QString nameToEdit() const;
    // Sends the name (trimmed); nameEditFinished follows with the outcome.
    [[nodiscard]] QCoro::Task<> editName(QString name);
    Q_INVOKABLE void requestEditName(const QString &name);

    // "" for System, "pt" or "en". A choice equal to the stored one does nothing; otherwise it is
    // stored first (the interface switches at once) and then the effective language is sent.
    [[nodiscard]] QCoro::Task<> chooseLanguage(QString code);
    Q_INVOKABLE void requestLanguage(const QString &code);

    // Sign-out after the user confirmed: the working dialog while the library signs out.
    [[nodiscard]] QCoro::Task<> signOut();
    Q_INVOKABLE void requestSignOut();

    // Deletion after the user confirmed (and gave the password when one is needed; none when not).
    [[nodiscard]] QCoro::Task<> deleteAccount(std::optional<QString> password);
    Q_INVOKABLE void requestDeleteAccount(const QString &password);

Q_SIGNALS:
    void rootChanged();
    void changed();
    void avatarChanged();
    void workingChanged();
    // The end of editName: `error` is empty when the name was saved (or there was nothing to
    // send), else the sentence saying why not, for the prompt that still holds the typed name.
    void nameEditFinished(const QString &error);

private:
    void attach();
    void onSettingsChanged();
    void setWorking(const QString &text);
    void adoptProfile(const MeProfile &profile);
    // The sentence for a failed profile change.
    [[nodiscard]] QString saveFailureText(const std::exception_ptr &error) const;
    // Sends a change of name and/or language with the stored session; the answer is stored and
    // shown. Answers the sentence of a failure, none on success (or when the model went away).
    [[nodiscard]] QCoro::Task<std::optional<QString>> patchProfile(QUrl server, QString token,
                                                                   std::optional<QString> name,
                                                                   std::optional<QString> locale);
    [[nodiscard]] QString text(const char *source) const;

    AppSettings *m_settings = nullptr;
    QPointer<LibraryRootModel> m_root;
    AccountAction m_signOut;
    AccountAction m_accountDeleted;
    std::optional<MeProfile> m_profile;
    bool m_started = false;
    bool m_loading = true;

    // The avatar, and the account and token it was fetched for.
    QByteArray m_avatar;
    bool m_avatarLoaded = false;
    int m_avatarGeneration = 0;
    std::optional<QString> m_avatarAccount;
    std::optional<QString> m_avatarToken;

    QString m_workingText;
};

} // namespace velmo
