// File units and the console units.
#include "fortio/units.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

namespace zef::fortio {

namespace fs = std::filesystem;

namespace {
// The number of the first signal noted, 0 while there is none. volatile sig_atomic_t is the type
// that a signal handler may write while ordinary code reads it.
volatile std::sig_atomic_t g_signal = 0;
volatile std::sig_atomic_t g_signals = 0;
}  // namespace

// Does nothing but set the two flags, so it may run inside a signal handler. The first signal is
// kept: SIGTERM after SIGINT leaves SIGINT as the reason and only raises the count.
void note_signal(int signo) {
    if (g_signal == 0) g_signal = signo;
    // The count stops at 1000, so it cannot overflow however many signals come.
    if (g_signals < 1000) g_signals = g_signals + 1;
}

int pending_signal() {
    return g_signal;
}

int signals_noted() {
    return g_signals;
}

// Turns a noted signal into an exception at a point where ordinary code can unwind. The flag is
// not cleared, so each later call throws again.
void stop_if_signalled() {
    const int signo = g_signal;
    if (signo == 0) return;
    throw ProgramStop(kStopSignalBase + signo,
                      std::string("zef1: stopped by ") + (signo == SIGINT ? "an interrupt (SIGINT)"
                                                          : signo == SIGTERM ? "SIGTERM"
                                                          : signo == SIGHUP  ? "a hangup (SIGHUP)"
                                                                             : "a signal"));
}

std::string carriage(std::string_view record) {
    std::string out;
    // The longest control sequence is that of '9': a return and ten line feeds, 11 bytes in place
    // of one character. The result is then 10 bytes longer than the record, within the 12
    // reserved.
    out.reserve(record.size() + 12);
    append_carriage(out, record);
    return out;
}

// The first character of a record is a control character and is not shown: it chooses the bytes
// sent before the rest of the text. The line end thus comes before a record, not after it, and the
// cursor stays at the end of the text. An empty record counts as one blank.
void append_carriage(std::string& out, std::string_view record) {
    const char c = record.empty() ? ' ' : record[0];
    // '&' sends nothing first, so the text goes on where the last record stopped.
    if (c == '&') {
    } else if (c == '0') {
        out.append("\r\n\n");
    } else if (c == '1') {
        out.append("\r\n\f");
    } else if (c == '+') {
        // Without a line feed the text overprints the current line.
        out.push_back('\r');
    } else if (c >= '2' && c <= '9') {
        out.push_back('\r');
        // The digit is the number of blank lines left: '2' sends three line feeds, which end the
        // current line and pass over two more.
        out.append(static_cast<std::size_t>(c - '0' + 1), '\n');
    } else {
        out.append("\r\n");
    }
    // The test is needed because substr(1) throws on an empty view.
    if (!record.empty()) out.append(record.substr(1));
}

namespace {

std::string lower(std::string s) {
    // The parameter is unsigned char because tolower is undefined for the negative values a plain
    // char can have.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string trim_right(std::string_view s) {
    const std::size_t e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

// The exact name when it exists, else the first entry of its folder whose
// name matches it without regard to case, else the name itself.
std::string resolve(const std::string& name) {
    // Only the last part of the name is matched without regard to case; the folder must be spelled
    // exactly. A folder that cannot be listed sets ec and ends the search.
    std::error_code ec;
    if (fs::exists(fs::path(name), ec)) return name;
    const fs::path p(name);
    const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    const std::string want = lower(p.filename().string());
    if (want.empty()) return name;
    std::string best;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string have = it->path().filename().string();
        // A folder is listed in no fixed order, so the lowest name in byte order is taken to make
        // the choice repeatable: of "DATA.TXT" and "Data.txt" it is "DATA.TXT".
        if (lower(have) == want && (best.empty() || have < best)) best = have;
    }
    if (best.empty()) return name;
    return p.has_parent_path() ? (dir / best).string() : best;
}

// Whether the file named a is the one sb describes.
bool names_file(const std::string& a, const struct stat& sb) {
    // Device and inode together identify a file, so two hard links, or a symbolic link and its
    // target, count as the same file.
    struct stat sa {};
    return ::stat(a.c_str(), &sa) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sb {};
    return ::stat(b.c_str(), &sb) == 0 && names_file(a, sb);
}

// A missing file and a path that runs through something that is not a folder give the same answer;
// other errors keep their errno value.
int status_of(int err) {
    return err == ENOENT || err == ENOTDIR ? kNotFound : err;
}

// Thrown by next_line through the record reader, and caught in read_list and read_free, which make
// an Error status of it.
struct RecordTooLong {};
// The limit is spelled out in this text, so a change of kMaxRecord needs a change here too.
constexpr const char* kTooLong = "record longer than 65536 bytes";

}  // namespace

// Lets the record reader draw its lines from one unit. The place in the file is kept in the Unit,
// so a Source lives for one read only and the next one goes on from there.
class Units::Source : public RecordSource {
public:
    Source(Units& u, int unit, bool blank_at_end) : u_(u), unit_(unit), blank_(blank_at_end) {}
    std::optional<std::string> next() override {
        std::string line;
        if (!u_.next_line(unit_, blank_, line)) return std::nullopt;
        return line;
    }
    bool next_into(std::string& rec) override { return u_.next_line(unit_, blank_, rec); }

private:
    Units& u_;
    int unit_;
    bool blank_;
};

// Files still open here were never completed: their temporary files are removed and the old files
// keep their names. The message returned is dropped, as a destructor has nobody to give it to.
Units::~Units() {
    discard_all();
}

Units::Unit& Units::disk(int unit) {
    // Unit numbers index units_ directly from 1. A console unit or a number out of range is a
    // fault of the program, hence FormatError and not a status.
    if (unit < 1 || unit > kMaxUnit || is_console(unit))
        throw FormatError("unit " + std::to_string(unit) + " is not a file unit");
    return units_[unit];
}

namespace {

// The temporary name a file is written under: hidden, in the file's own
// folder, so that the rename that completes it stays within one file system.
std::string part_name(const std::string& path) {
    const fs::path p(path);
    // "out/plot.dat" becomes "out/.plot.dat.zef1-part". The name is fixed, so two programs writing
    // the same file meet at the same temporary file, and its lock turns the second away.
    const std::string hidden = "." + p.filename().string() + ".zef1-part";
    return p.has_parent_path() ? (p.parent_path() / hidden).string() : hidden;
}

// Opens path for writing without truncating it, takes the lock and only then
// empties it, so a file another program holds is never touched.
// The system's own names (/dev, /proc: a terminal, a device, a pipe, a
// program's standard output) are written as they are, after what they
// already hold: never renamed over, emptied or locked.
bool system_name(const std::string& path) {
    // rfind with position 0 tests only the start of the name: "/dev/null" matches, "data/dev/x"
    // does not.
    return path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0;
}

// Where a file written under a temporary name takes its place: through a
// symbolic link, the file it names (the link stays a link).  in_place when
// the name is, or leads to, one of the system's own.
struct Target {
    std::string path;
    bool in_place = false;
};
Target write_target(const std::string& path) {
    if (system_name(path)) return {path, true};
    std::error_code ec;
    const fs::path p(path);
    if (!fs::is_symlink(p, ec)) return {path, false};
    // The link's own text is tested before it is resolved in full: a link to /dev/stdout would
    // otherwise be followed on to whatever standard output is, and no longer look like a system
    // name.
    const fs::path to = fs::read_symlink(p, ec);
    if (!ec && system_name(to.string())) return {path, true};
    // The weak form accepts a target that does not exist yet, so writing through a dangling link
    // creates the file it names.
    const fs::path real = fs::weakly_canonical(p, ec);
    if (ec) return {path, false};
    return {real.string(), system_name(real.string())};
}

int open_locked(const std::string& path, mode_t mode, std::FILE*& f, bool system = false) {
    // Not blocking: a pipe that nobody reads is refused instead of waited on.
    const int fd = ::open(
        path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (system ? O_APPEND : 0), mode);
    if (fd < 0) return status_of(errno);
    struct stat st {};
    const bool regular = !system && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // Only a file can be held: a device such as /dev/null is shared by all.
    if (regular && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved first because close may change it.
        const int err = errno == EWOULDBLOCK ? kLocked : errno;
        ::close(fd);
        return err;
    }
    // The file is emptied only now that the lock is held. O_NONBLOCK served the open alone; left
    // on, a write to a full pipe would fail instead of waiting.
    if ((regular && ::ftruncate(fd, 0) != 0) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        const int err = errno;
        ::close(fd);
        return err;
    }
    // fdopen does not truncate, whatever the mode. From here the stream owns the descriptor, and
    // closing the stream gives up the lock with it.
    f = ::fdopen(fd, "wb");
    if (f == nullptr) {
        const int err = errno;
        ::close(fd);
        return err;
    }
    return 0;
}

}  // namespace

// Returns 0, or an errno value or one of the unit codes such as kNotFound. A file to be written is
// opened under its temporary name when it can be completed by a rename, otherwise in place;
// release finishes either kind according to whether part is set.
int Units::open(int unit, std::string_view name_in, Status status, Writing how) {
    // The unit's former file is finished first, so the unit is closed even if this open fails. A
    // failure to complete that file throws ProgramStop from here.
    close(unit);
    Unit& u = disk(unit);
    std::string name = trim_right(name_in);
    if (name.empty()) return kNotFound;
    if (memory_ != nullptr) return open_memory(u, name, status);
    if (!folder_.empty() && name[0] != '/') name = folder_ + "/" + name;
    // A file read is found as typed, else by its match by case; a file
    // written gets exactly the name given.
    struct stat st {};
    bool exists = ::stat(name.c_str(), &st) == 0;
    const std::string found = exists || status != Status::Old ? name : resolve(name);
    std::string path = found;
    if (!exists && found != name) exists = ::stat(path.c_str(), &st) == 0;
    // Refused here because fopen can open a folder for reading, and the error would come only at
    // the first read.
    if (exists && S_ISDIR(st.st_mode)) return EISDIR;
    if (status == Status::Old) {
        if (!exists) return kNotFound;
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr) return status_of(errno);
        u = Unit{
            f, path, false, false, {},      std::make_unique_for_overwrite<char[]>(kUnitBuffer),
            0, 0,    false, {},    nullptr, 0};
        return 0;
    }
    if (status == Status::New && exists) return EEXIST;
    // Never replace a file that another unit is reading or writing.
    if (exists && S_ISREG(st.st_mode))
        for (int k = 1; k <= kMaxUnit; ++k)
            if (k != unit && units_[k].f != nullptr && names_file(units_[k].path, st)) return EBUSY;
    const Target target = write_target(found);
    path = target.path;
    // The path may now be the target of a link, so the file is looked up again before its kind and
    // permissions are used.
    exists = ::stat(path.c_str(), &st) == 0;
    // A device or a pipe has no temporary name to be renamed from.
    const bool complete =
        how == Writing::Complete && !target.in_place && (!exists || S_ISREG(st.st_mode));
    // A replaced file keeps its permission bits; a new one gets 0666 less the umask.
    const mode_t mode = exists && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : 0666;
    std::FILE* f = nullptr;
    if (complete) {
        // A reader of the old file must not find the new one locked by us
        // and the old one unlocked: the lock of a run is on the old name's
        // file too, when there is one.
        const std::string part = part_name(path);
        const int rc = open_locked(part, mode, f);
        if (rc != 0) return rc;
        if (exists) {
            const int held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (held >= 0) {
                // This only asks whether another program holds the old file: the lock is tried
                // without waiting, and the close that follows gives it up again.
                const bool free = ::flock(held, LOCK_EX | LOCK_NB) == 0;
                ::close(held);
                if (!free) {
                    std::fclose(f);
                    ::unlink(part.c_str());
                    return kLocked;
                }
            }
        }
        // The mode given to open is cut by the umask and ignored if the temporary file was already
        // there. With umask 022 a file of mode 0664 would come out as 0644.
        if (exists) ::fchmod(fileno(f), mode);
        u = Unit{f, path, true, false, part, {}, 0, 0, false, {}, nullptr, 0};
        buffer(u);
        return 0;
    }
    // Written in place: a regular file is emptied at this point, and with no temporary file a
    // later discard cannot bring the old text back.
    const int rc = open_locked(path, mode, f, target.in_place);
    if (rc != 0) return rc;
    u = Unit{f, path, true, false, {}, {}, 0, 0, false, {}, nullptr, 0};
    buffer(u);
    return 0;
}

// Files in memory are found by exact name, without the folder or the match by case. A written one
// enters the store only when release keeps it.
int Units::open_memory(Unit& u, const std::string& name, Status status) {
    const auto it = memory_->files.find(name);
    if (status == Status::Old) {
        if (it == memory_->files.end()) return kNotFound;
        u = Unit{};
        // The stream reads straight from this copy, so text must not change while the unit is
        // open. The stored file may be replaced meanwhile without disturbing the read.
        u.text = it->second;
        // An empty stream is still a stream: the buffer is one byte, none of it read.
        u.f = u.text.empty() ? ::fmemopen(nullptr, 1, "rb")
                             : ::fmemopen(u.text.data(), u.text.size(), "rb");
        if (u.f == nullptr) return errno;
        // Marks the end at once, so the single byte of the stand-by stream is never taken for
        // data.
        if (u.text.empty()) u.ended = true;
        u.path = name;
        u.memory = true;
        u.buffer = std::make_unique_for_overwrite<char[]>(kUnitBuffer);
        return 0;
    }
    if (status == Status::New && it != memory_->files.end()) return EEXIST;
    u = Unit{};
    // The stream keeps the addresses of written and size and updates them when flushed or closed,
    // so this Unit must stay where it is while the stream is open.
    u.f = ::open_memstream(&u.written, &u.size);
    if (u.f == nullptr) return errno;
    u.path = name;
    u.writing = true;
    u.memory = true;
    return 0;
}

void Units::buffer(Unit& u) {
    // Only a disk file: a terminal or a pipe keeps the C library's choice,
    // so that what is written there shows as it always did.  Before the
    // first transfer, as setvbuf requires; the stream keeps its own buffer
    // if this one cannot be set.
    struct stat st {};
    if (::fstat(fileno(u.f), &st) != 0 || !S_ISREG(st.st_mode)) return;
    u.buffer = std::make_unique_for_overwrite<char[]>(kUnitBuffer);
    if (std::setvbuf(u.f, u.buffer.get(), _IOFBF, kUnitBuffer) != 0) u.buffer.reset();
}

// Reads a whole file, found by case if need be. Returns 0 or an error code, and leaves text empty
// on failure.
int read_text_file(const std::string& path_in, std::string& text) {
    text.clear();
    const std::string path = resolve(path_in);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return EISDIR;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return status_of(errno);
    std::size_t since_line_end = 0;
    char buf[65536];
    int err = 0;
    while (true) {
        const std::size_t n = std::fread(buf, 1, sizeof buf, f);
        for (std::size_t k = 0; k < n; ++k) {
            // The count carries over from one buffer to the next, so a long line is noticed even
            // when it spans several reads. This also ends the reading of a source that never sends
            // a line end.
            since_line_end = buf[k] == '\n' ? 0 : since_line_end + 1;
            if (since_line_end > kMaxRecord) {
                err = EFBIG;
                break;
            }
        }
        if (err != 0) break;
        text.append(buf, n);
        // A short count means either the end of the file or an error; only ferror tells them
        // apart.
        if (n < sizeof buf) {
            if (std::ferror(f) != 0) err = EIO;
            break;
        }
    }
    std::fclose(f);
    if (err != 0) text.clear();
    return err;
}

// Does in one call what open and release do for a unit: temporary file, lock, flush, sync, rename.
// The old file stays whole until the rename, except when the name must be written in place.
int write_whole_file(const std::string& path_in, std::string_view content) {
    const Target where = write_target(path_in);
    const std::string& path = where.path;
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return EISDIR;
    const bool complete = !where.in_place && (!exists || S_ISREG(st.st_mode));
    const std::string target = complete ? part_name(path) : path;
    std::FILE* f = nullptr;
    const int rc = open_locked(target, exists && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : 0666,
                               f, where.in_place);
    if (rc != 0) return rc;
    if (complete && exists) {
        const int held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const bool free = held < 0 || ::flock(held, LOCK_EX | LOCK_NB) == 0;
        if (held >= 0) ::close(held);
        if (!free) {
            std::fclose(f);
            ::unlink(target.c_str());
            return kLocked;
        }
        ::fchmod(fileno(f), st.st_mode & 07777);
    }
    // Cleared so that an old value is not reported: a stream call may fail without setting errno,
    // and EIO is used then.
    errno = 0;
    int err = 0;
    if (std::fwrite(content.data(), 1, content.size(), f) != content.size() || std::fflush(f) != 0)
        err = errno != 0 ? errno : EIO;
    // fsync covers only what has left the stream's buffer, so it follows the flush. EINVAL and
    // EROFS say that the file does not support syncing, not that data was lost.
    if (err == 0 && complete && ::fsync(fileno(f)) != 0 && errno != EINVAL && errno != EROFS)
        err = errno;
    // The rename comes before the close so that the lock is still held when the file takes its
    // name.
    if (err == 0 && complete && std::rename(target.c_str(), path.c_str()) != 0) err = errno;
    if (std::fclose(f) != 0 && err == 0) err = errno != 0 ? errno : EIO;
    if (err != 0 && complete) ::unlink(target.c_str());
    return err;
}

void Units::release(int unit, bool keep) {
    Unit& u = disk(unit);
    if (u.f == nullptr) return;
    std::FILE* f = u.f;
    const bool writing = u.writing;
    const std::string part = u.part;
    // The unit counts as closed from here on, even if an error is thrown below; write_failed then
    // finds no stream and does not close f a second time.
    u.f = nullptr;
    u.part.clear();
    if (u.memory) {
        // Closing settles written and size, so it must come before they are used.
        const bool failed = std::fclose(f) != 0;
        if (writing && keep && !failed && memory_->keep)
            memory_->files[u.path] = std::string(u.written, u.size);
        std::free(u.written);
        u.written = nullptr;
        u.text.clear();
        u.memory = false;
        const std::string path = std::move(u.path);
        u.path.clear();
        if (failed && writing && keep) {
            // write_failed takes the name for its message from the unit, so it is put back for
            // that call.
            u.path = path;
            write_failed(unit, ENOMEM);
        }
        return;
    }
    if (!writing) {
        std::fclose(f);
        u.path.clear();
        return;
    }
    // Only a file with a temporary name can be thrown away. One written in place goes on to be
    // flushed and closed even when keep is false.
    if (!part.empty() && !keep) {
        std::fclose(f);
        ::unlink(part.c_str());
        u.path.clear();
        return;
    }
    // Everything must be on the disk before the file takes its name; the
    // lock is held until then.
    errno = 0;
    // ferror also catches a write that failed earlier, so a damaged file never takes the final
    // name.
    bool bad = std::ferror(f) != 0 || std::fflush(f) != 0;
    int err = bad ? (errno != 0 ? errno : EIO) : 0;
    if (!bad && !part.empty() && ::fsync(fileno(f)) != 0 && errno != EINVAL && errno != EROFS) {
        bad = true;
        err = errno;
    }
    // While files are to be completed together, the finished file waits in held_, still open and
    // so still locked, until commit_held renames it.
    if (!bad && !part.empty() && together_) {
        held_.push_back(Held{f, part, u.path, unit});
        u.path.clear();
        return;
    }
    if (!bad && !part.empty() && std::rename(part.c_str(), u.path.c_str()) != 0) {
        bad = true;
        err = errno;
    }
    const int rc = std::fclose(f);
    if (!bad && rc != 0) {
        bad = true;
        err = errno;
    }
    if (bad) {
        // The temporary file is removed here because u.part was cleared above, so write_failed
        // does not know of it.
        if (!part.empty()) ::unlink(part.c_str());
        write_failed(unit, err != 0 ? err : EIO);
    }
    u.path.clear();
}

void Units::close(int unit) {
    release(unit, true);
}

void Units::discard(int unit) {
    release(unit, false);
}

// A failure on one unit does not keep the others from being closed. Returns the first failure's
// message, empty when there was none.
std::string Units::release_all(bool keep) {
    std::string first;
    for (int k = 1; k <= kMaxUnit; ++k) {
        if (is_console(k)) continue;
        try {
            release(k, keep);
        } catch (const ProgramStop& s) {
            if (first.empty()) first = s.what();
        }
    }
    // Any failure above makes the held files be thrown away instead of renamed.
    const std::string held = commit_held(keep && first.empty());
    return first.empty() ? held : first;
}

std::string Units::commit_held(bool keep) {
    std::string first;
    for (Held& h : held_) {
        int err = 0;
        // Renames stop at the first failure. If the second of three fails, the first stays in
        // place, the second and third are removed, and the message names the second.
        if (keep && first.empty() && std::rename(h.part.c_str(), h.path.c_str()) != 0) err = errno;
        if (!keep || !first.empty() || err != 0) ::unlink(h.part.c_str());
        std::fclose(h.f);
        if (err != 0)
            first = "zef1: write failed (" + std::string(std::strerror(err)) + ") on unit " +
                    std::to_string(h.unit) + ", file " + h.path;
    }
    held_.clear();
    return first;
}

std::string Units::close_all() {
    return release_all(true);
}

std::string Units::discard_all() {
    return release_all(false);
}

bool Units::is_open(int unit) const {
    return is_console(unit) || (unit >= 1 && unit <= kMaxUnit && units_[unit].f != nullptr);
}

const std::string& Units::path(int unit) const {
    static const std::string none;
    if (unit < 1 || unit > kMaxUnit) return none;
    return units_[unit].path;
}

bool Units::is_file(int unit, std::string_view path_in) const {
    if (unit < 1 || unit > kMaxUnit || units_[unit].f == nullptr) return false;
    if (memory_ != nullptr) return units_[unit].path == trim_right(path_in);
    const std::string p = resolve(trim_right(path_in));
    const std::string& mine = units_[unit].path;
    if (same_file(mine, p)) return true;
    std::error_code e1, e2;
    // Two names can mean the same file before it exists, as while it is being written under its
    // temporary name; the resolved paths are compared for that case.
    const fs::path a = fs::weakly_canonical(fs::path(mine), e1);
    const fs::path b = fs::weakly_canonical(fs::path(p), e2);
    return !e1 && !e2 && a == b;
}

// Never returns. The name is copied first because the unit is cleared before the message is made.
void Units::write_failed(int unit, int err) {
    std::string path = units_[unit].path;
    if (units_[unit].f != nullptr) {
        std::fclose(units_[unit].f);
        units_[unit].f = nullptr;
    }
    if (!units_[unit].part.empty()) ::unlink(units_[unit].part.c_str());
    units_[unit].part.clear();
    units_[unit].path.clear();
    throw ProgramStop(kStopIoFailure, "zef1: write failed (" + std::string(std::strerror(err)) +
                                          ") on unit " + std::to_string(unit) + ", file " + path);
}

void Units::write_list(int unit, FormatText fmt, const OutList& l) {
    // The items are views of l's characters, so l must live until the write below is done.
    ItemList(items_).add(l);
    write_items(unit, fmt);
}

void Units::write_items(int unit, FormatText fmt) {
    stop_if_signalled();
    if (drops(unit)) return;
    // The qualifier is needed: inside the class the member of the same name hides the free
    // function.
    fortio::write_items(compile(fmt.text()), items_, records_);
    if (is_console(unit)) {
        screen_bytes_.clear();
        for (std::size_t k = 0; k < records_.size(); ++k)
            append_carriage(screen_bytes_, records_.record(k));
        term_.put(screen_bytes_);
        return;
    }
    Unit& u = disk(unit);
    if (u.f == nullptr || !u.writing)
        throw ProgramStop(kStopIoFailure,
                          "zef1: write to unit " + std::to_string(unit) +
                              (u.f == nullptr ? ", which is not open"
                                              : ", which is open for reading, file " + u.path));
    // The records with their line ends, in one piece.
    const std::string& text = records_.text;
    errno = 0;
    // The stream is buffered, so a full disk may not show here but only at a later write or at the
    // flush in release.
    if (std::fwrite(text.data(), 1, text.size(), u.f) != text.size())
        write_failed(unit, errno != 0 ? errno : EIO);
}

bool Units::next_line(int unit, bool blank_at_end, std::string& line) {
    line.clear();
    if (is_console(unit)) {
        stop_if_signalled();
        auto got = term_.get_line();
        // Tested again after the wait, so that a signal that cut the input short is reported as
        // such and not as the end of the input.
        stop_if_signalled();
        if (got) {
            line = std::move(*got);
            return true;
        }
        if (blank_at_end) return true;
        throw ProgramStop(kStopEndOfInput, "zef1: end of console input");
    }
    Unit& u = disk(unit);
    if (u.f == nullptr || u.writing || u.ended) return false;
    while (true) {
        if (u.at == u.end) {
            u.at = 0;
            u.end = std::fread(u.buffer.get(), 1, kUnitBuffer, u.f);
            if (u.end == 0) break;  // the end of the file, or a read error
        }
        const char* from = u.buffer.get() + u.at;
        const char* to = u.buffer.get() + u.end;
        const auto* nl = static_cast<const char*>(std::memchr(from, '\n', to - from));
        const char* stop = nl != nullptr ? nl : to;
        // Byte 26 ends the file. It is sought only up to the line end, so a line before it is
        // still returned whole; "AB", byte 26, "CD" gives the record AB and then the end.
        const auto* dos = static_cast<const char*>(std::memchr(from, 26, stop - from));
        if (dos != nullptr) stop = dos;
        const auto n = static_cast<std::size_t>(stop - from);
        // The rest of such a record is not read: it may have no end.
        if (line.size() + n > kMaxRecord) {
            u.ended = true;
            throw RecordTooLong{};
        }
        // A line that crosses the end of the buffer is gathered over several rounds of the loop.
        line.append(from, n);
        u.at += n;
        if (dos != nullptr) {
            u.ended = true;
            break;
        }
        if (nl != nullptr) {
            ++u.at;
            // The return is taken off the joined line, so it is found even if it was the last byte
            // of one buffer and the line feed the first of the next.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
    }
    // A last line without a line end is still a record; with nothing gathered, this is the end.
    if (line.empty()) return false;
    if (line.back() == '\r') line.pop_back();
    return true;
}

ReadStatus Units::read_list(int unit, FormatText fmt, InList& l, bool blank_at_end) {
    // Compiled before the unit is looked at, so a malformed format throws even when the unit is
    // not open.
    const Program& p = compile(fmt.text());
    if (!is_console(unit) && !is_open(unit)) return ReadStatus{ReadStatus::Error, "unit not open"};
    Source src(*this, unit, blank_at_end);
    try {
        return read_records(p, l, src);
    } catch (const RecordTooLong&) {
        return ReadStatus{ReadStatus::Error, kTooLong};
    }
}

ReadStatus Units::read_free(int unit, std::int32_t& v) {
    if (!is_console(unit) && !is_open(unit)) return ReadStatus{ReadStatus::Error, "unit not open"};
    // Blanks at the end of console input are not asked for: read_list_int passes over blank
    // records and would never finish. The end throws ProgramStop instead.
    Source src(*this, unit, false);
    try {
        return read_list_int(v, src);
    } catch (const RecordTooLong&) {
        return ReadStatus{ReadStatus::Error, kTooLong};
    }
}

namespace {

// Gives the text once as a single record, then the end, so a format that asks for a second record
// by a slash or reversion finds none. It holds a view, so the text must outlive it.
class StringSource : public RecordSource {
public:
    explicit StringSource(std::string_view t) : t_(t) {}
    std::optional<std::string> next() override {
        if (used_) return std::nullopt;
        used_ = true;
        return std::string(t_);
    }
    bool next_into(std::string& rec) override {
        if (used_) return false;
        used_ = true;
        rec.assign(t_);
        return true;
    }

private:
    std::string_view t_;
    bool used_ = false;
};

}  // namespace

std::vector<std::string> write_string_items(FormatText fmt, const std::vector<Item>& items) {
    Records out;
    write_items(compile(fmt.text()), items, out);
    std::vector<std::string> recs;
    recs.reserve(out.size());
    for (std::size_t k = 0; k < out.size(); ++k) recs.emplace_back(out.record(k));
    return recs;
}

ReadStatus read_string_list(std::string_view text, FormatText fmt, InList& l) {
    StringSource src(text);
    return read_records(compile(fmt.text()), l, src);
}

}  // namespace zef::fortio
