// A study's folder is its own: one sweep at a time holds it, a case folder
// is written only when it is one of the study's (empty, or holding only
// what a case of this deck leaves), nothing in it is followed through a
// link, and no text that a shell could read as code reaches the scripts
// emitted for GNU parallel and Slurm.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zef::cli {

namespace fs = std::filesystem;

// The study folder's lock, held while this object lives (flock on the
// folder itself, so that nothing is added to it).
class StudyLock {
public:
    StudyLock() = default;
    ~StudyLock();
    StudyLock(const StudyLock&) = delete;
    StudyLock& operator=(const StudyLock&) = delete;
    // False with the reason when the folder cannot be held.
    bool take(const fs::path& dir, std::string& why);

private:
    int fd_ = -1;
};

// Why the folder of a case cannot be written, or "": it is a link or no
// folder, or it holds something that is not a file a case of deck leaves
// (any file at all unless an earlier study of the same deck wrote here).
std::string case_folder_refused(const fs::path& folder, const std::string& deck, bool earlier);

// Why one of the study's own files cannot be written, or "": it is a link
// or no regular file.
std::string study_file_refused(const fs::path& file);

// The first control character (a newline among them) of a text that is
// written into jobs.txt or a script, or npos.
std::size_t control_character(std::string_view s);

}  // namespace zef::cli
