/*
 * Supplies the channel used when no host answers, along with the error that its calls raise.
 */
#include "method_channel.h"

namespace velmo {

MissingHandlerError::MissingHandlerError(const QString &channel)
    : ChannelError(QStringLiteral("no handler for the channel %1 on the host").arg(channel).toStdString())
{
}

MethodChannel::~MethodChannel() = default;

namespace {

class UnhandledChannel final : public MethodChannel
{
public:
    explicit UnhandledChannel(QString name)
        : m_name(std::move(name))
    {
    }

    QString name() const override { return m_name; }

    QCoro::Task<QVariant> invokeMethod(QString, QVariant) override
    {
        // The unreachable co_return below makes this function a coroutine, so the exception is
        // stored in the task and surfaces when it is awaited, not at the call.
        throw MissingHandlerError(m_name);
        co_return QVariant();
    }

    void setMethodCallHandler(Handler) override {}

private:
    QString m_name;
};

} // namespace

std::shared_ptr<MethodChannel> makeUnhandledChannel(const QString &name)
{
    return std::make_shared<UnhandledChannel>(name);
}

} // namespace velmo
