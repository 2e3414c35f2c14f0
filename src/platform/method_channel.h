#pragma once

// A named message channel between the application and its native host. The application calls the
// host's methods and answers the host's calls through one handler. Values travel as QVariant
// (null, texts, numbers, lists, maps), the shapes the platform's method-call encoding carries.

#include <QCoroTask>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>

namespace velmo {

struct MethodCall
{
    QString method;
    QVariant arguments;
};

// A call over a channel that failed on the host's side or on the way.
class ChannelError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The host has no handler for the channel at all: the host lacks the feature.
class MissingHandlerError : public ChannelError
{
public:
    explicit MissingHandlerError(const QString &channel);
};

class MethodChannel
{
public:
    using Handler = std::function<QCoro::Task<QVariant>(MethodCall)>;

    virtual ~MethodChannel();

    [[nodiscard]] virtual QString name() const = 0;
    // Calls `method` on the host and answers its result. Throws MissingHandlerError when the host
    // has no handler for this channel and ChannelError for any other failure.
    [[nodiscard]] virtual QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {}) = 0;
    // Installs the handler for calls from the host, replacing the previous one; an empty handler
    // removes it. The host does not wait for the handler's answer.
    virtual void setMethodCallHandler(Handler handler) = 0;
};

// A channel to a host that does not implement it: every call throws MissingHandlerError and the
// host never calls. What an application without the native side (or a test) talks to.
[[nodiscard]] std::shared_ptr<MethodChannel> makeUnhandledChannel(const QString &name);

} // namespace velmo
