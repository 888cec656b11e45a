/*
 * Judges output names by asking the file system, with unwritable returning the first obstacle it
 * meets and trying the lock through in_use last.
 */
#include "cli/outputs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/session.h"

namespace zef::cli {

namespace {

bool identity(const fs::path& p, struct stat& st) {
    const std::optional<fs::path> found = find_file(p);
    return found && ::stat(found->c_str(), &st) == 0;
}

}  // namespace

bool same_file(const fs::path& a, const fs::path& b) {
    struct stat sa {
    }, sb{};
    // Device and inode together identify a file; if either name finds nothing, the answer is
    // false.
    return identity(a, sa) && identity(b, sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool in_use(const fs::path& p) {
    // Not blocking: a FIFO is no file another run writes.
    const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // The lock is only tried: if it is granted, closing fd gives it up again. Only EWOULDBLOCK
    // counts as held, so other flock errors do not.
    const bool held = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                      ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

std::string unwritable(const fs::path& p) {
    const std::string s = p.string();
    if (s.rfind("/dev/", 0) == 0 || s.rfind("/proc/", 0) == 0) return {};
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "it is a folder";
    // A bare name such as "out.txt" has no parent path, so the current folder is checked.
    const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    struct stat sd {};
    if (::stat(dir.c_str(), &sd) != 0) return "its folder " + dir.string() + " does not exist";
    if (!S_ISDIR(sd.st_mode)) return dir.string() + " is not a folder";
    if (::access(dir.c_str(), W_OK | X_OK) != 0)
        return "its folder " + dir.string() + ": " + std::strerror(errno);
    if (in_use(p)) return "in use by another program";
    return {};
}

}  // namespace zef::cli
