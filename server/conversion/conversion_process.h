#pragma once

// The server's side of one conversion child: started at a lower priority with its limits, killed
// at the deadline, reported once when it ends (see conversion_child.h); it deletes itself after
// reporting.
//
// A child is either started for its job (start) or started ahead of need as a spare (startSpare)
// and handed its job later (hand). A spare that ends before it took its job is replaced by a child
// started for that job, so a spare that died meanwhile never fails a conversion.

#include "conversion/conversion_child.h"

#include <QObject>
#include <QProcess>
#include <QTimer>

#include <functional>

namespace velmo::server {

class ConverterProcess : public QObject
{
public:
    using Done = std::function<void(const ChildExit &)>;

    // A child for one job; start() starts it.
    ConverterProcess(
        QString program, QStringList arguments, const ConversionLimits &limits, Done done, QObject *parent = nullptr);
    // A spare; startSpare() starts it, hand() gives it its job.
    ConverterProcess(QString program, const ConversionLimits &limits, QObject *parent = nullptr);
    ~ConverterProcess() override;

    void start();
    void startSpare();
    // Gives a spare its job (the converter's arguments); the deadline runs from now. False, and
    // nothing changes, when the spare's process does not run (it did not start yet, or it ended).
    [[nodiscard]] bool hand(QStringList arguments, Done done);
    // Whether a spare said it is past its start-up.
    [[nodiscard]] bool spareReady() const { return m_ready; }
    [[nodiscard]] qint64 processId() const { return m_process.processId(); }
    [[nodiscard]] QProcess::ProcessState state() const { return m_process.state(); }
    // Kills the child without reporting it (the server is going away).
    void cancel();

private:
    void launch(const QStringList &arguments, bool spare);
    void readSpare();
    void ended(int code, QProcess::ExitStatus status);
    void report(const ChildExit &exit);

    QProcess m_process;
    QTimer m_deadline;
    QString m_program;
    QStringList m_arguments;
    ConversionLimits m_limits;
    Done m_done;
    bool m_timedOut = false;
    bool m_spare = false; // started as a spare
    bool m_ready = false; // the spare finished its start-up
    bool m_handed = false; // the spare was given its job
    bool m_took = false; // the spare took it
    bool m_cancelled = false;
    bool m_deleteWhenEnded = false; // reported before its exit

    QByteArray m_said; // what the spare wrote so far
};

} // namespace velmo::server
