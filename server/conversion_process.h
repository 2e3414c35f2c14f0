#pragma once

// The server's side of one conversion child: started at a lower priority with its limits, killed
// at the deadline, reported once when it ends (see conversion_child.h); it deletes itself after
// reporting.

#include "conversion_child.h"

#include <QObject>
#include <QProcess>
#include <QTimer>

#include <functional>

namespace velmo::server {

class ConverterProcess : public QObject
{
public:
    using Done = std::function<void(const ChildExit &)>;

    ConverterProcess(
        QString program, QStringList arguments, const ConversionLimits &limits, Done done, QObject *parent = nullptr);
    ~ConverterProcess() override;

    void start();
    // Kills the child without reporting it (the server is going away).
    void cancel();

private:
    void report(const ChildExit &exit);

    QProcess m_process;
    QTimer m_deadline;
    QString m_program;
    QStringList m_arguments;
    ConversionLimits m_limits;
    Done m_done;
    bool m_timedOut = false;
};

} // namespace velmo::server
