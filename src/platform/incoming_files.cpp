/*
 * Pulls received file paths from the host over a method channel and passes them on as one batch. A
 * notice's arguments are ignored; it only triggers takePending, the same route start uses for
 * files that came earlier. pairsFor checks and deduplicates the answer before the files handler
 * sees it. Work still waiting when the object is destroyed relies on local copies and a shared
 * flag instead of members.
 */
#include "incoming_files.h"

#include <QLoggingCategory>
#include <QSet>

#include <stdexcept>

namespace velmo {

namespace {
Q_LOGGING_CATEGORY(lcIncomingFiles, "velmo.incoming")
} // namespace

IncomingFiles::IncomingFiles(FilesHandler onFiles, std::shared_ptr<MethodChannel> channel)
    : m_onFiles(std::move(onFiles))
    , m_channel(std::move(channel))
{
}

IncomingFiles::~IncomingFiles()
{
    *m_alive = false;
    if (m_channel)
        m_channel->setMethodCallHandler({});
}

QCoro::Task<> IncomingFiles::start()
{
    // Captured by value, so the flag can still be read after the object is gone; testing it first
    // keeps `this` from being used then.
    std::shared_ptr<bool> alive = m_alive;
    // Registered before the first take, so a file arriving during that take can still trigger
    // another one.
    m_channel->setMethodCallHandler([this, alive](MethodCall call) -> QCoro::Task<QVariant> {
        if (!*alive || call.method != QLatin1String("fileReceived"))
            co_return QVariant();
        try {
            auto taking = takePending();
            co_await taking;
        } catch (const std::exception &error) {
            qCWarning(lcIncomingFiles, "taking the received files failed: %s", error.what());
        }
        co_return QVariant();
    });
    auto taking = takePending();
    co_await taking;
}

QCoro::Task<> IncomingFiles::takePending()
{
    // Everything this needs is taken now: the object may be gone when the host answers.
    const FilesHandler onFiles = m_onFiles;
    const std::shared_ptr<MethodChannel> channel = m_channel;
    QVariant answer;
    try {
        auto asking = channel->invokeMethod(QStringLiteral("takePending"));
        answer = co_await asking;
    } catch (const MissingHandlerError &) {
        // The host lacks the feature: nothing was handed over.
        co_return;
    }
    // After the wait only locals and the static pairsFor are used, so a destroyed object does no
    // harm here.
    const QList<FilePair> files = pairsFor(answer);
    if (files.isEmpty() || !onFiles)
        co_return;
    auto handing = onFiles(files);
    co_await handing;
}

QList<IncomingFiles::FilePair> IncomingFiles::pairsFor(const QVariant &answer)
{
    if (!answer.isValid() || answer.isNull())
        return {};
    if (answer.typeId() != QMetaType::QVariantList && answer.typeId() != QMetaType::QStringList)
        throw std::invalid_argument("takePending answered something other than a list of paths");
    QList<FilePair> pairs;
    QSet<QString> seen;
    const QVariantList items = answer.toList();
    // One item that is not a text rejects the whole answer, including the pairs already gathered.
    for (const QVariant &item : items) {
        if (item.typeId() != QMetaType::QString)
            throw std::invalid_argument("takePending answered a path that is not a text");
        const QString path = item.toString();
        if (seen.contains(path))
            continue;
        seen.insert(path);
        pairs.append({path, filenameFor(path)});
    }
    return pairs;
}

QString IncomingFiles::filenameFor(const QString &path)
{
    QString last = path;
    const qsizetype slash = last.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        last = last.mid(slash + 1);
#ifdef Q_OS_WIN
    const qsizetype backslash = last.lastIndexOf(QLatin1Char('\\'));
    if (backslash >= 0)
        last = last.mid(backslash + 1);
#endif
    // Only the first mark splits the name: "17-ab__my__notes.pdf" gives "my__notes.pdf".
    const qsizetype mark = last.indexOf(QLatin1String("__"));
    return mark < 0 ? last : last.mid(mark + 2);
}

} // namespace velmo
