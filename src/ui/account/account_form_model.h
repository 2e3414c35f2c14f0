#pragma once

// The state every account screen shares: a busy flag, the error sentence shown under the fields,
// and the account-API client of the stored server address (or the default one when none is
// stored). The error is kept as a way to write it, not as text, so that a change of interface
// language rewrites a sentence already on screen.
//
// Screens own their model; a model destroyed while a request runs (the screen went away, e.g.
// because the sign-in succeeded) changes nothing when the answer arrives: every coroutine holds a
// QPointer to the model and looks at it after each await.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace velmo {

class ApiException;
class AppLocalizations;
class AppSettings;
class AuthApi;

class AccountFormModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application root")
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)

public:
    explicit AccountFormModel(AppSettings &settings, QObject *parent = nullptr);
    ~AccountFormModel() override;

    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] QString error() const;
    [[nodiscard]] bool hasError() const { return static_cast<bool>(m_error); }

    // The server the account screens talk to: the stored address, else the default one.
    [[nodiscard]] QUrl serverAddress() const;

Q_SIGNALS:
    void busyChanged();
    void errorChanged();

protected:
    [[nodiscard]] AppSettings &settings() const { return m_settings; }
    [[nodiscard]] std::unique_ptr<AuthApi> makeApi() const;

    void setBusy(bool busy);
    // `text` writes the sentence in the current language; it is asked again after a language change.
    void setError(std::function<QString()> text);
    void setApiError(const ApiException &exception);
    void clearError();

    // Runs `action` as the screen's request: busy while it runs, the error cleared first, and an
    // ApiException turned into the error on screen (when the screen is still there). Answers
    // whether the action completed. Any other failure propagates once busy is reset.
    [[nodiscard]] QCoro::Task<bool> runRequest(std::function<QCoro::Task<>()> action);

    // Runs a task to its end without waiting for it; a failure other than the ones the task
    // handles itself is written to the log (there is no one left to show it to).
    static void detach(QCoro::Task<> task, const char *what);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppSettings &m_settings;
    bool m_busy = false;
    std::function<QString()> m_error;
};

// The localizations of the language the interface shows now.
[[nodiscard]] const AppLocalizations &currentLocalizations();

} // namespace velmo
