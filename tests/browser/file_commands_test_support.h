#pragma once

// Shared by the tests of the folder and file commands: files with known
// bytes, environment variables set for one test, and running a check as an
// unprivileged user when the tests run as root.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vistrel::testing {

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The file's bytes; nothing when it cannot be read.
inline std::optional<QByteArray> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

inline bool isRoot() {
    return ::geteuid() == 0;
}

// Sets (or with a null value, removes) an environment variable until the
// end of the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)) {
        if (had_)
            old_ = qgetenv(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// Makes the working folder `path` until the end of the scope.
class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const QString& path) : old_(QDir::currentPath()) { QDir::setCurrent(path); }
    ~ScopedCurrentFolder() { QDir::setCurrent(old_); }

private:
    QString old_;
};

inline constexpr uid_t UnprivilegedUid = 65534; // "nobody"

// Runs `check` in a child process under UnprivilegedUid and returns what it
// returned; nothing when the child could not switch users or died. Root
// passes every permission check, so this is how the tests see a folder as a
// user does.
inline std::optional<int> runAsUnprivileged(const std::function<int()>& check) {
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        ::close(fds[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(UnprivilegedUid) != 0 || ::setuid(UnprivilegedUid) != 0)
            ::_exit(2);
        const int result = check();
        const bool written = ::write(fds[1], &result, sizeof result) == sizeof result;
        ::_exit(written ? 0 : 3);
    }
    ::close(fds[1]);
    int result = 0;
    const bool got = ::read(fds[0], &result, sizeof result) == sizeof result;
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return result;
}

} // namespace vistrel::testing
