// zef1: the thermal network analyser.
#include <iostream>
#include <memory>
#include <string>

#include "main/zefmain.h"
#include "solver/simd.h"
#if ZEF_HAVE_CLI
#include "cli/cli.h"
#endif

// Without arguments the menu, as always; with any, the command line.
int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    // A vector target the environment asks for and the processor cannot
    // run is said before anything else is done.
    if (const std::string why = zef::solver::simd::choose_from_environment(); !why.empty()) {
        std::cerr << "zef1: " << why << "\n";
        return 64;
    }
    zef::console::install_signal_handlers();
    if (argc > 1) {
#if ZEF_HAVE_CLI
        const int status = zef::cli::run(argc, argv, std::cout, std::cerr);
        std::cout.flush();
        return status;
#else
        (void)argv;
        std::cerr << "zef1: this zef1 was built without its command line (CLI11, Debian package "
                     "libcli11-dev, was not found); start it without arguments for the menu\n";
        return 64;
#endif
    }
    zef::console::FdInput keyboard(0);
    std::istream in(&keyboard);
    auto z = std::make_unique<zef::Zef>(in, std::cout, std::cerr,
                                        zef::console::charset_from_environment());
    const int status = zef::main::MAIN(*z);
    std::cout.flush();
    return status;
}
