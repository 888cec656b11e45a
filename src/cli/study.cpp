/*
 * Guards a study's folder before a sweep writes into it. StudyLock holds the folder through an
 * open descriptor, and closing that gives the lock up. The refusal checks return a reason, or an
 * empty text when there is none; they see the folder at one moment only, so they belong after the
 * lock is taken.
 */
#include "cli/study.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zef::cli {

StudyLock::~StudyLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool StudyLock::take(const fs::path& dir, std::string& why) {
    // Closed on exec, so that a case's process does not inherit the lock and keep it after the
    // sweep has ended.
    fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        why = std::strerror(errno);
        return false;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
    // Read before close, which may change errno.
    why = errno == EWOULDBLOCK ? "in use by another zef1 sweep" : std::strerror(errno);
    ::close(fd_);
    // Otherwise the destructor would close this number again, when it may belong to another file.
    fd_ = -1;
    return false;
}

namespace {

// The files a case of deck leaves in its folder, and the temporary names
// of those being written.
bool case_file(const std::string& name, const std::string& deck) {
    // For ROOT.INP the names allowed include ROOT.OUT and .ROOT.OUT.zef1-part.
    const std::string root = fs::path(deck).stem().string();
    for (const std::string& own :
         {deck, root + ".OUT", root + ".FIN", root + ".PLT", std::string("stdout.txt"),
          std::string("stderr.txt"), std::string("status.txt")})
        if (name == own || name == "." + own + ".zef1-part") return true;
    return false;
}

}  // namespace

std::string case_folder_refused(const fs::path& folder, const std::string& deck, bool earlier) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(folder, ec);
    if (ec || st.type() == fs::file_type::not_found) return {};
    if (st.type() == fs::file_type::symlink)
        return "it is a link; a case's folder is never followed out of the study";
    if (st.type() != fs::file_type::directory) return "it is no folder";
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The entry's own type is taken, so a link named status.txt is refused although the name
        // is allowed.
        const fs::file_status s = it->symlink_status(ec);
        if (!earlier || s.type() != fs::file_type::regular || !case_file(name, deck))
            return "it is no case folder of this study (it holds " + name + ")";
    }
    return ec ? ec.message() : std::string();
}

std::string study_file_refused(const fs::path& file) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(file, ec);
    if (ec || st.type() == fs::file_type::not_found || st.type() == fs::file_type::regular)
        return {};
    return st.type() == fs::file_type::symlink ? "it is a link" : "it is no regular file";
}

std::size_t control_character(std::string_view s) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass for a control
    // character without the cast.
    for (std::size_t k = 0; k < s.size(); ++k)
        if (static_cast<unsigned char>(s[k]) < 0x20 || s[k] == 0x7f) return k;
    return std::string_view::npos;
}

}  // namespace zef::cli
