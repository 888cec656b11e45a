// zef1 fit and zef1 sensitivity handed to the correlation program.
//
// Ceres Solver, on which model correlation is built, can only be linked
// dynamically, and zef1 is linked statically for the speed of short runs;
// so the correlation is a program of its own, zef1-fit, that zef1 becomes
// (execv, same arguments, same environment and folder) once the command
// line has been read.  It is looked for beside this program, as in the
// build tree, then at its install place relative to this program, then at
// the install place it was built for; never on the PATH.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "cli/exit.h"
#include "cli/fit.h"

namespace zef::cli {

#if ZEF_HAVE_FIT_PROGRAM
namespace fs = std::filesystem;

namespace {

std::vector<fs::path> candidates() {
    std::vector<fs::path> places;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        places.push_back(self.parent_path() / ZEF_FIT_PROGRAM);
        places.push_back(
            (self.parent_path() / ZEF_FIT_FROM_BINDIR / ZEF_FIT_PROGRAM).lexically_normal());
    }
    places.push_back(fs::path(ZEF_FIT_INSTALLED) / ZEF_FIT_PROGRAM);
    return places;
}

}  // namespace
#endif

int hand_off_correlation(const char* name, int argc, const char* const* argv, std::ostream& out,
                         std::ostream& err) {
#if ZEF_HAVE_FIT_PROGRAM
    out.flush();
    err.flush();
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) args.push_back(const_cast<char*>(argv[i]));
    args.push_back(nullptr);
    std::string tried;
    for (const fs::path& p : candidates()) {
        ::execv(p.c_str(), args.data());
        const int why = errno;
        if (why != ENOENT && why != ENOTDIR) {
            err << name << ": error: cannot start the correlation program " << p.string() << ": "
                << std::strerror(why) << '\n';
            return kExitNoExtended;
        }
        if (tried.find(p.string()) == std::string::npos) tried += "\n  " + p.string();
    }
    err << name << ": error: model correlation runs in the program " << ZEF_FIT_PROGRAM
        << ", which is not installed; looked for it at:" << tried
        << "\nreinstall zef1 (cmake --install) to bring it back\n";
#else
    (void)out;
    (void)argc;
    (void)argv;
    err << name
        << ": error: model correlation is not in this build (Ceres Solver was not found when "
           "it was built; Debian: libceres-dev)\n";
#endif
    return kExitNoExtended;
}

}  // namespace zef::cli
