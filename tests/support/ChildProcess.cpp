/*
 * Starts a test's helper program with fork and execvpe, follows it by process id until it is
 * reaped, and stops it with SIGTERM and then SIGKILL. Two free functions run a program to
 * completion through QProcess and read one line from a descriptor within a deadline. isRunning is
 * the one place that reaps the child with waitpid and stores its status, and waitForExit,
 * sendSignal and stop all go through it. Moving hands over the pid and status and leaves the
 * source at -1, so the source's destructor does nothing.
 */
#include "ChildProcess.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace markora::testing {

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1))
    , m_status(std::exchange(other.m_status, std::nullopt))
    , m_logPath(std::move(other.m_logPath)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // A process this object already owns is stopped first, so that it is not left without an
        // object to reap it.
        stop();
        m_pid = std::exchange(other.m_pid, -1);
        m_status = std::exchange(other.m_status, std::nullopt);
        m_logPath = std::move(other.m_logPath);
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    stop();
}

bool ChildProcess::start(const QString& program, const QStringList& arguments,
                         const Options& options) {
    m_logPath = options.logPath;
    // Keys from Options.environment replace the test's own values, and the whole merged list
    // becomes the child's envp.
    auto environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [key, value] : options.environment)
        environment.insert(key, value);

    // Everything the child needs is prepared before fork: only async-signal-safe calls
    // may follow it.
    std::vector<QByteArray> argStorage{program.toLocal8Bit()};
    for (const auto& argument : arguments)
        argStorage.push_back(argument.toLocal8Bit());
    // argv and envp point into argStorage and envStorage, which both live until the end of this
    // function and so outlast the exec.
    std::vector<char*> argv;
    for (auto& a : argStorage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> envStorage;
    for (const auto& entry : environment.toStringList())
        envStorage.push_back(entry.toLocal8Bit());
    std::vector<char*> envp;
    for (auto& e : envStorage)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const QByteArray logFile =
        options.logPath.isEmpty() ? QByteArray("/dev/null") : options.logPath.toLocal8Bit();

    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    // In the child, it leads a new process group whose id is its own pid, then output, input and
    // fd 3 are set up; if execvpe fails, the child ends with status 127.
    if (pid == 0) {
        ::setpgid(0, 0);
        // O_APPEND: several starts with one logPath add to the file rather than overwrite it.
        const int log = ::open(logFile.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (log >= 0) {
            ::dup2(log, STDOUT_FILENO);
            ::dup2(log, STDERR_FILENO);
        }
        // Without a stdinFd the child reads /dev/null and gets end of file at once.
        const int input =
            options.stdinFd >= 0 ? options.stdinFd : ::open("/dev/null", O_RDONLY);
        if (input >= 0)
            ::dup2(input, STDIN_FILENO);
        if (options.passFd >= 0)
            ::dup2(options.passFd, 3);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    m_pid = pid;
    m_status.reset();
    return true;
}

bool ChildProcess::isRunning() {
    // A stored status means the child was already reaped, so waitpid is not asked again.
    if (m_pid <= 0 || m_status)
        return false;
    int status = 0;
    // WNOHANG returns 0 while the child runs, its pid once it has ended, or -1 on error; only the
    // pid case records a status, and an error counts as not running.
    const pid_t result = ::waitpid(m_pid, &status, WNOHANG);
    if (result == m_pid) {
        m_status = status;
        return false;
    }
    return result == 0;
}

// Polls every 10 ms and returns nullopt on timeout, and also when waitpid failed, because then no
// status was stored.
std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (isRunning()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        QThread::msleep(10);
    }
    return m_status;
}

void ChildProcess::sendSignal(int signalNumber) {
    if (isRunning())
        ::kill(m_pid, signalNumber);
}

void ChildProcess::stop(std::chrono::milliseconds grace) {
    if (!isRunning())
        return;
    ::kill(m_pid, SIGTERM);
    // On nullopt, SIGKILL follows, which cannot be caught, with up to 2 s more for reaping.
    if (!waitForExit(grace)) {
        ::kill(m_pid, SIGKILL);
        waitForExit(std::chrono::milliseconds(2000));
    }
}

QString ChildProcess::log() const {
    QFile file(m_logPath);
    if (m_logPath.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll());
}

int runToCompletion(const QString& program, const QStringList& arguments,
                    const std::map<QString, QString>& environment, QByteArray* output,
                    std::chrono::milliseconds timeout, QByteArray* errors) {
    QProcess process;
    auto env = QProcessEnvironment::systemEnvironment();
    for (const auto& [key, value] : environment)
        env.insert(key, value);
    process.setProcessEnvironment(env);
    // Without output, both channels are merged and never read; with output, standard error stays
    // apart and is copied out only when errors is also given.
    process.setProcessChannelMode(output ? QProcess::SeparateChannels : QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(5000))
        return -1;
    if (!process.waitForFinished(static_cast<int>(timeout.count()))) {
        process.kill();
        process.waitForFinished(2000);
        if (errors)
            *errors = "timed out\n" + process.readAllStandardError();
        return -1;
    }
    if (output)
        *output = process.readAllStandardOutput();
    if (output && errors)
        *errors = process.readAllStandardError();
    // A crash gives -1 rather than an exit code.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QByteArray readLine(int fd, std::chrono::milliseconds timeout) {
    QByteArray text;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!text.contains('\n')) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd pfd{fd, POLLIN, 0};
        // left is worked out again each turn, so the whole call waits no longer than timeout; a
        // poll result of 0 (timeout) or -1 ends the loop.
        if (left.count() <= 0 || ::poll(&pfd, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[256];
        // Each read takes up to 256 bytes, so text after the first newline that came in the same
        // read is returned too: "a\nb\n" written at once comes back whole.
        const auto n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, n);
    }
    return text;
}

} // namespace markora::testing
