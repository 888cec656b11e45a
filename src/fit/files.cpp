// The files of a fit.
#include "fit/files.h"

#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "fortio/units.h"

namespace zef::fit {

namespace fs = std::filesystem;

// Writes a fit's results into one folder, made first if needed, and turns a failed write's return
// code into an exception naming the file. The first failure ends the sequence; files already
// written stay.
void write_whole(const std::string& path, const std::string& content) {
    const int rc = fortio::write_whole_file(path, content);
    if (rc != 0)
        throw std::runtime_error(
            path + ": cannot be written (" +
            (rc == fortio::kLocked ? "in use by another program" : std::string(std::strerror(rc))) +
            ")");
}

void write_fit_files(const std::string& dir, const FitReport& r, const DeckModel& m) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir, ec))
        throw std::runtime_error(dir + ": the folder cannot be made: " + ec.message());
    // Both reports are built in memory first, since write_whole takes the complete content.
    std::ostringstream txt, json;
    write_fit_text(txt, r);
    write_fit_json(json, r);
    const fs::path d = dir;
    write_whole((d / "fit.txt").string(), txt.str());
    write_whole((d / "fit.json").string(), json.str());
    write_whole((d / "fitted.INP").string(), m.fitted_text(r.result.values));
    // Solved at the same values as fitted.INP was filled with, so the run's files match that deck.
    m.solve(r.result.values, {}).write(dir, "fitted");
}

}  // namespace zef::fit
