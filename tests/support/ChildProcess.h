#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <map>
#include <optional>
#include <sys/types.h>

namespace markora::testing {

// A program started for a test, stopped by its process id. Its standard output and
// error go to a log file so that a failing test can show what it printed.
class ChildProcess {
public:
    struct Options {
        std::map<QString, QString> environment; // added to or replacing the test's own
        QString logPath;                        // empty: output discarded
        int passFd = -1;                        // an open descriptor the child keeps as fd 3
        int stdinFd = -1;                       // its standard input; -1: /dev/null
    };

    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ~ChildProcess();

    bool start(const QString& program, const QStringList& arguments, const Options& options);
    pid_t pid() const { return m_pid; }
    bool isRunning();
    // The wait status once the process has ended.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    // SIGTERM, then SIGKILL when it has not ended within `grace`.
    void stop(std::chrono::milliseconds grace = std::chrono::milliseconds(3000));
    void sendSignal(int signalNumber);
    QString log() const;
    QString logPath() const { return m_logPath; }

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
    QString m_logPath;
};

// Reads from `fd` (a pipe a child writes to, e.g. passed as its fd 3) until a whole line
// has come, the writer closes it, or `timeout` runs out; returns what came, newline
// included when there was one.
QByteArray readLine(int fd, std::chrono::milliseconds timeout);

// Runs a program to completion and returns its exit code (-1 when it could not run or
// was killed). Output goes to `output` when given, and then its errors to `errors` when given.
int runToCompletion(const QString& program, const QStringList& arguments,
                    const std::map<QString, QString>& environment, QByteArray* output = nullptr,
                    std::chrono::milliseconds timeout = std::chrono::milliseconds(20000),
                    QByteArray* errors = nullptr);

} // namespace markora::testing
