/*
 * Carries an account request from start to finish: runRequest raises busy, drops the old error,
 * awaits the action and turns an ApiException into a stored function that error() calls on each
 * read. Other exceptions leave through the returned task, and detach wraps a task so that they end
 * in the log. runRequest does not refuse a second call, so callers check busy() first.
 */
#include "account_form_model.h"

#include "data/api_client.h"
#include "data/auth_api.h"
#include "l10n/api_errors.h"
#include "l10n/app_localizations.h"
#include "state/settings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QLocale>

namespace velmo {

namespace {

// Owns the task in its own frame until it ends. `what` is kept as a bare pointer across the await,
// so pass a string literal.
QCoro::Task<> logFailure(QCoro::Task<> task, const char *what)
{
    try {
        co_await task;
    } catch (const std::exception &e) {
        qWarning().noquote() << what << "failed:" << e.what();
    } catch (...) {
        qWarning().noquote() << what << "failed";
    }
}

} // namespace

const AppLocalizations &currentLocalizations()
{
    // The application root sets the default locale to the interface language.
    return lookupAppLocalizations(
        QLocale().language() == QLocale::Portuguese ? QStringLiteral("pt") : QStringLiteral("en"));
}

AccountFormModel::AccountFormModel(AppSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    // Installing a translator sends LanguageChange to the application object.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

AccountFormModel::~AccountFormModel() = default;

QString AccountFormModel::error() const
{
    return m_error ? m_error() : QString();
}

QUrl AccountFormModel::serverAddress() const
{
    return m_settings.serverUrl().value_or(defaultServerUrl());
}

std::unique_ptr<AuthApi> AccountFormModel::makeApi() const
{
    return m_settings.authApiFactory()(serverAddress());
}

void AccountFormModel::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void AccountFormModel::setError(std::function<QString()> text)
{
    m_error = std::move(text);
    Q_EMIT errorChanged();
}

void AccountFormModel::setApiError(const ApiException &exception)
{
    // Copies status and detail, because the exception is gone by the time a later read of error()
    // asks for the sentence.
    setError([status = exception.status(), detail = exception.detail()] {
        return apiErrorMessage(currentLocalizations(), status, detail);
    });
}

void AccountFormModel::clearError()
{
    if (!m_error)
        return;
    m_error = nullptr;
    Q_EMIT errorChanged();
}

QCoro::Task<bool> AccountFormModel::runRequest(std::function<QCoro::Task<>()> action)
{
    QPointer<AccountFormModel> self(this);
    setBusy(true);
    clearError();
    bool completed = false;
    std::exception_ptr failure;
    try {
        // The action's captures live in the closure, not in its coroutine frame; `action` is a
        // by-value parameter here, which keeps them alive across the await.
        auto running = action();
        co_await running;
        completed = true;
    } catch (const ApiException &e) {
        if (self)
            self->setApiError(e);
    } catch (...) {
        // Held back so that busy is reset before the failure reaches the caller.
        failure = std::current_exception();
    }
    if (self)
        self->setBusy(false);
    if (failure)
        std::rethrow_exception(failure);
    co_return completed;
}

void AccountFormModel::detach(QCoro::Task<> task, const char *what)
{
    // The task runs on; its frame goes away by itself when it ends.
    [[maybe_unused]] auto running = logFailure(std::move(task), what);
}

bool AccountFormModel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance() && m_error)
        Q_EMIT errorChanged();
    return QObject::eventFilter(watched, event);
}

} // namespace velmo
