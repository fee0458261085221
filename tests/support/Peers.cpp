/*
 * Runs other programs with fork and execv in two ways. Child leaves one in the background, its
 * output going to a log file, and stops it later with its process group; RunProgram feeds one its
 * input, collects both outputs through pipes and waits for its end. Both take argv[0] as a path,
 * with no PATH search, and the forked process exits with 127 when execv fails.
 */
#include "tests/support/Peers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace rctest {

bool HaveProgram(const std::string& path) {
    return access(path.c_str(), X_OK) == 0;
}

bool InCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != 0;
}

Child::Child(const std::vector<std::string>& argv, const std::string& logPath) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        // The child leads a group of its own, so stop() can also signal processes the peer has
        // started in it.
        setpgid(0, 0);
        int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null = open("/dev/null", O_RDONLY);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        if (null >= 0) dup2(null, 0);
        execv(args[0], args.data());
        // _exit leaves the stdio buffers and exit handlers copied from the parent alone.
        _exit(127);
    }
}

Child& Child::operator=(Child&& o) noexcept {
    if (this != &o) {
        // The process held so far is stopped first, since overwriting its pid would leave nobody
        // to reap it.
        stop();
        pid_ = o.pid_;
        o.pid_ = -1;
    }
    return *this;
}

Child::~Child() {
    stop();
}

void Child::stop() {
    // This also guards the signals below: with pid_ at -1 (default, moved from, failed fork),
    // kill(pid_) would reach every process the user may signal.
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    // Reaches the child itself even when it has not run setpgid yet and the group does not exist.
    kill(pid_, SIGTERM);
    int status = 0;
    // Reaped within a bounded time: a child that ignores SIGTERM is killed.
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        // poll without a descriptor is a 10 ms sleep, so 200 rounds give the child about two
        // seconds.
        pollfd none{-1, 0, 0};
        poll(&none, 0, 10);
    }
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

RunResult RunProgram(const std::vector<std::string>& argv, const std::string& input,
                     const std::string& cwd, std::chrono::milliseconds timeout) {
    RunResult result;
    int in[2], out[2], err[2];
    // With O_CLOEXEC only the dup2 copies on 0, 1 and 2 survive execv; a program still holding
    // in[1] would never see the end of its input.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        return result;
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // Only calls that are safe between fork and exec.
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        execv(args[0], args.data());
        _exit(127);
    }
    // The parent drops the child's ends: with out[1] or err[1] open here, read would never report
    // the end of output.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        return result;
    }
    // A child that does not read its input must not block the writer.
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    // A write to a child that closed its input then fails with EPIPE instead of ending this
    // process; the setting is process-wide and stays.
    signal(SIGPIPE, SIG_IGN);
    size_t written = 0;
    int inFd = in[1];
    if (input.empty()) {
        close(inFd);
        inFd = -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Counts the output pipes still open; unsent input does not keep the loop going.
    int open = 2;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        // poll skips entries with a negative descriptor, which is why closed ends become -1.
        pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {inFd, POLLOUT, 0}};
        if (poll(fds, 3, static_cast<int>(left)) < 0 && errno != EINTR) break;
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
            if (n > 0) {
                (k == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[k].fd);
                (k == 0 ? out[0] : err[0]) = -1;
                --open;
            }
        }
        if (inFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = write(inFd, input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<size_t>(n);
            if (n < 0 || written == input.size()) {
                close(inFd);
                inFd = -1;
            }
        }
    }
    for (int fd : {out[0], err[0], inFd})
        if (fd >= 0) close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    // A run killed at the deadline keeps exitCode -1 and has SIGKILL in signal.
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

}  // namespace rctest
