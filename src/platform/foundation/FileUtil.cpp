/*
 * Wraps POSIX file calls for whole-file reads, atomic replacement and folder creation, and vets
 * names before they are joined to a folder. Failures come back as false or nullopt rather than as
 * exceptions from the system calls. The read and write loops carry on after signals and short
 * transfers, so callers get the whole content or a failure.
 */
#include "platform/foundation/FileUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/foundation/Log.h"

namespace platform {

bool isPlainName(std::string_view name, const char* what) {
    const char* why = nullptr;
    if (name.empty())
        why = "empty";
    else if (name == "." || name == "..")
        why = "a folder reference";
    else if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
        why = "more than one path component";
    else if (name.find('\0') != std::string_view::npos)
        why = "a NUL byte inside";
    if (!why) return true;
    std::string shown;
    // At most 80 bytes are shown, and a NUL becomes '?' because the log call takes a C string,
    // which would end there.
    for (char c : name.substr(0, 80)) shown += (c == '\0') ? '?' : c;
    RC_LOGW("%s \"%s\" refused: %s", what, shown.c_str(), why);
    return false;
}

std::optional<std::string> joinPlainName(const std::string& dir, std::string_view name,
                                         const char* what) {
    if (!isPlainName(name, what)) return std::nullopt;
    return dir + "/" + std::string(name);
}

// An empty file gives an empty string, not nullopt. Opening a folder read-only succeeds, but read
// then fails, so a folder gives nullopt.
std::optional<std::string> readFileText(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

std::optional<Bytes> readFileBytes(const std::string& path) {
    auto t = readFileText(path);
    if (!t) return std::nullopt;
    return Bytes(t->begin(), t->end());
}

namespace {

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        // write may take only part of the data; the rest stays in the view for the next round.
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view contents, mode_t mode) {
    static std::atomic<unsigned> counter{0};
    // The process id separates processes and the counter separates calls within one. The file sits
    // beside path because rename cannot cross file systems.
    std::string tmp =
        path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1));
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        RC_LOGW("writeFileAtomically: cannot create %s: %s", tmp.c_str(), std::strerror(errno));
        return false;
    }
    // fchmod is needed because open applies the umask: 0644 under umask 077 would become 0600. The
    // fsync comes before the rename, so that after a crash the new name does not point at
    // unwritten data.
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, contents) && ::fsync(fd) == 0;
    int savedErrno = errno;
    // close stands first in the condition so that the descriptor is released even when an earlier
    // step failed.
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        // ok still being true means that the rename failed, so its errno is the one to report.
        if (ok) savedErrno = errno;
        RC_LOGW("writeFileAtomically: cannot write %s: %s", path.c_str(),
                std::strerror(savedErrno));
        ::unlink(tmp.c_str());
        return false;
    }
    std::string dir = std::filesystem::path(path).parent_path().string();
    if (dir.empty()) dir = ".";
    // Syncing the folder makes the rename itself durable. A failure here is ignored, since the new
    // file is already in place.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool ensureDirectory(const std::string& path, mode_t mode) {
    if (path.empty()) return false;
    if (isDirectory(path)) return true;
    std::string parent = std::filesystem::path(path).parent_path().string();
    // Parents come first. The root is its own parent_path, so the comparison with path ends the
    // recursion there.
    if (!parent.empty() && parent != path && !ensureDirectory(parent, mode)) return false;
    // EEXIST is tolerated because another process may create the folder after the check above; the
    // final isDirectory still refuses a plain file of that name.
    if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) {
        RC_LOGW("ensureDirectory: cannot create %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    return isDirectory(path);
}

bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace platform
