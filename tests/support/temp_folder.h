// A temporary folder for one test: made fresh under $TMPDIR (or /tmp) with
// a name of its own, so tests running at once never share one, and removed
// with everything in it when the test is done.  A test that runs the
// program where it looks for its files enters the folder: it is the
// current folder until the test leaves it or the folder goes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "support/text_files.h"

namespace zef::testing {

// The fixture files of the tests (tests/fixtures).
inline std::filesystem::path fixture_path(const std::string& name) {
    return std::filesystem::path(ZEF_SOURCE_DIR) / "tests" / "fixtures" / name;
}

class TempFolder {
public:
    // The folder is zef-NAME-XXXXXX; a test that cannot have one stops.
    explicit TempFolder(const std::string& name = "test") {
        const char* tmp = std::getenv("TMPDIR");
        std::string tmpl =
            (tmp != nullptr && *tmp != '\0' ? std::string(tmp) : std::string("/tmp")) + "/zef-" +
            name + "-XXXXXX";
        if (mkdtemp(tmpl.data()) == nullptr)
            throw std::runtime_error("cannot make the temporary folder " + tmpl + ": " +
                                     std::strerror(errno));
        path_ = tmpl;
    }
    ~TempFolder() {
        leave();
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        if (ec)
            ADD_FAILURE() << "the temporary folder " << path_
                          << " is not removed: " << ec.message();
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // Makes the folder the current one, until leave() or the end.
    void enter() {
        if (home_.empty()) home_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    // Back to the folder that was current before enter().
    void leave() {
        if (home_.empty()) return;
        std::error_code ec;
        std::filesystem::current_path(home_, ec);
        if (ec) ADD_FAILURE() << "cannot go back to " << home_ << ": " << ec.message();
        home_.clear();
    }
    // Empties the folder; it stays the current one if it is.
    void clear() const {
        for (const auto& e : std::filesystem::directory_iterator(path_))
            std::filesystem::remove_all(e.path());
    }

    // Writes the file (any bytes, nothing added); returns its path.
    std::filesystem::path put(const std::string& name, std::string_view bytes) const {
        const auto p = path_ / name;
        std::ofstream f(p, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!f) ADD_FAILURE() << "cannot write " << p;
        return p;
    }
    // Copies a fixture of tests/fixtures in, under its own name or another.
    std::filesystem::path fixture(const std::string& name) const { return fixture(name, name); }
    std::filesystem::path fixture(const std::string& name, const std::string& as) const {
        return copy(fixture_path(name), as);
    }
    // Copies any file in under the name given.
    std::filesystem::path copy(const std::filesystem::path& from, const std::string& as) const {
        const auto p = path_ / as;
        std::filesystem::copy_file(from, p, std::filesystem::copy_options::overwrite_existing);
        return p;
    }

    // A file of the folder, whole or by lines.
    std::string read(const std::string& name) const { return contents(path_ / name); }
    std::vector<std::string> lines(const std::string& name) const { return lines_of(read(name)); }

private:
    std::filesystem::path path_;
    std::filesystem::path home_;  // the current folder before enter(), while entered
};

}  // namespace zef::testing
