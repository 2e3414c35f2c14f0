#pragma once

// IncomingFiles: the application's side of the hand-over of PDF files by the operating system
// (opened with Velmo from a file manager, dropped on the window, given to a second launch). The
// native host keeps the received files until the application asks for them over the channel
// "velmo/incoming":
//
//   application -> host   "takePending"   the absolute paths received since the last call, or
//                                         null when there are none (each path is answered once)
//   host -> application   "fileReceived"  a new file arrived: call "takePending"
//
// Every batch is passed to the handler as pairs (file path, filename), where the filename is the
// path's last component without the host's unique prefix (everything up to the first "__").

#include "method_channel.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>

namespace velmo {

class IncomingFiles
{
public:
    // A received file and the name it is shown and uploaded under.
    using FilePair = std::pair<QString, QString>;
    using FilesHandler = std::function<QCoro::Task<>(QList<FilePair>)>;

    static constexpr const char *channelName = "velmo/incoming";

    IncomingFiles(FilesHandler onFiles, std::shared_ptr<MethodChannel> channel);
    // Removes the handler from the channel: the host's later notices reach nobody.
    ~IncomingFiles();
    IncomingFiles(const IncomingFiles &) = delete;
    IncomingFiles &operator=(const IncomingFiles &) = delete;

    [[nodiscard]] const std::shared_ptr<MethodChannel> &channel() const { return m_channel; }

    // Listens for the host's notices, then takes the files handed over before the library was
    // ready. Errors of that first take are thrown on.
    QCoro::Task<> start();
    // Asks the host for the pending paths and waits for the handler with them. A host without the
    // feature gives no files; any other failure, and an answer that is not a list of texts, throws.
    QCoro::Task<> takePending();

    // The pairs for one answer of "takePending": duplicates dropped (first occurrence kept, in
    // order). Null is no files; anything but a list of texts throws std::invalid_argument.
    [[nodiscard]] static QList<FilePair> pairsFor(const QVariant &answer);
    // The name of a received file: the last path component after the first "__", or the whole
    // component when it has none.
    [[nodiscard]] static QString filenameFor(const QString &path);

private:
    FilesHandler m_onFiles;
    std::shared_ptr<MethodChannel> m_channel;
    // Tells the channel's handler (which may outlive this object) whether it may still run.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velmo
