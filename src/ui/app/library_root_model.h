#pragma once

// The signed-in library of one server address: checks the stored session with the server, wipes
// the local library when another account signed in, builds the library and annotations controllers,
// loads the library, and ties automatic sync to the window being active. It then imports the PDF
// files the operating system handed over (now and whenever more arrive). It tells the view what to
// show (progress, the terms screen, or the shell) and runs sign-out and the end of a deleted account.

#include "data/auth_api.h"
#include "platform/incoming_files.h"
#include "state/annotations_controller.h"
#include "state/library_controller.h"
#include "state/library_indexer.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmo {

class AppSettings;
class LocalStore;

class LibraryRootModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by VelmoApp.newLibraryRoot")
    // False until bootstrap has built the controllers (the view shows progress until then).
    Q_PROPERTY(bool ready READ ready NOTIFY stateChanged)
    // True while the account must accept new terms before the library shows.
    Q_PROPERTY(bool termsRequired READ termsRequired NOTIFY stateChanged)
    // Whether the window is in the foreground: automatic sync runs only then.
    Q_PROPERTY(bool windowActive READ windowActive WRITE setWindowActive NOTIFY windowActiveChanged)
    // The two controllers the screens of the shell query; null until ready.
    Q_PROPERTY(velmo::LibraryController *library READ library NOTIFY stateChanged)
    Q_PROPERTY(velmo::AnnotationsController *annotations READ annotations NOTIFY stateChanged)

public:
    static constexpr std::chrono::milliseconds signOutSyncLimit{15000};

    LibraryRootModel(AppSettings &settings, std::shared_ptr<LocalStore> store, QObject *parent = nullptr);
    ~LibraryRootModel() override;

    [[nodiscard]] bool ready() const { return m_ready; }
    [[nodiscard]] bool termsRequired() const { return m_termsProfile.has_value(); }
    [[nodiscard]] const std::optional<MeProfile> &termsProfile() const { return m_termsProfile; }
    [[nodiscard]] bool windowActive() const { return m_windowActive; }
    void setWindowActive(bool active);
    [[nodiscard]] LibraryController *library() const { return m_library; }
    [[nodiscard]] AnnotationsController *annotations() const { return m_annotations; }
    // The full-text index of the library; null until the controllers are made.
    [[nodiscard]] LibraryIndexer *indexer() const;
    // Makes `receiver` follow `root` (null for none) in `current`: `adopt` runs now and whenever the
    // root's controllers change; the previous root's connections to `receiver` are dropped. False
    // (and nothing done) when `root` is already the one followed.
    static bool follow(QObject *receiver, QPointer<LibraryRootModel> &current, LibraryRootModel *root,
        const std::function<void()> &adopt);

    // The session check, the controllers, loading the library, starting sync, and taking the files
    // handed over by the operating system (the process's IncomingHost, if any). Runs once; later
    // calls answer at once.
    QCoro::Task<> bootstrap();
    // One last sync (at most signOutSyncLimit), logout on the server, the session cleared, and the
    // local library wiped. The root is usually gone when this finishes (clearing the session
    // replaces it with the sign-in screen).
    QCoro::Task<> signOut();
    // After the server deleted the account: stops sync, wipes the local library, clears the session.
    QCoro::Task<> afterAccountDeleted();

    // The hand-over of received files, once bootstrap has started it.
    [[nodiscard]] IncomingFiles *incomingFiles() const { return m_incoming.get(); }
    // What bootstrap does with a batch of received files: stages each in the library, then deletes
    // every received file that was staged or was already in the library; a file that could not be
    // staged stays where it is.
    [[nodiscard]] IncomingFiles::FilesHandler importHandler(QPointer<LibraryController> library);
    // Says that these files were already in the library, with an action that opens the article (or
    // the library, for a file still waiting to be sent). Without a root the message has no action.
    static void announceDuplicates(LibraryRootModel *root, const QList<LibraryController::Duplicate> &duplicates);

    // The view's entry points: run the operations above without waiting (errors are logged).
    Q_INVOKABLE void start();
    Q_INVOKABLE void requestSignOut();
    Q_INVOKABLE void requestAfterAccountDeleted();
    // The terms were accepted: show the library without a second bootstrap.
    Q_INVOKABLE void acceptTerms();

Q_SIGNALS:
    void stateChanged();
    void windowActiveChanged();
    // The shell should open this article in the reader, or show the library tab.
    void openArticleRequested(const QString &articleId);
    void showLibraryRequested();

private:
    // The controllers, shared with the bootstrap in flight: a root disposed while the library is
    // still loading or syncing hands them over to be deleted once that work has ended.
    struct Controllers;

    AppSettings &m_settings;
    std::shared_ptr<LocalStore> m_store;
    std::shared_ptr<Controllers> m_controllers;
    LibraryController *m_library = nullptr;
    AnnotationsController *m_annotations = nullptr;
    std::optional<MeProfile> m_termsProfile;
    std::unique_ptr<IncomingFiles> m_incoming;
    bool m_started = false;
    bool m_ready = false;
    bool m_loaded = false;
    bool m_windowActive = true;
};

} // namespace velmo
