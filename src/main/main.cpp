// zef1: the thermal network analyser.
#include <iostream>
#include <memory>
#include <string>

#include "main/zefmain.h"
#include "solver/simd.h"
#if ZEF_HAVE_CLI
#include "cli/cli.h"
#endif
#if ZEF_CORRELATION_PROGRAM
#include "cli/fit.h"
#endif

// Without arguments the menu, as always; with any, the command line.  Built
// as zef1-fit, the correlation program that zef1 fit and zef1 sensitivity
// become: the same command line, with model correlation run in it.
int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    // A vector target the environment asks for and the processor cannot
    // run is said before anything else is done.
    if (const std::string why = zef::solver::simd::choose_from_environment(); !why.empty()) {
        std::cerr << "zef1: " << why << "\n";
        return 64;
    }
    zef::console::install_signal_handlers();
#if ZEF_CORRELATION_PROGRAM
    if (argc <= 1) {
        std::cerr << "zef1-fit: the model correlation of zef1; run zef1 fit or zef1 sensitivity\n";
        return 64;
    }
    const int status = zef::cli::run(argc, argv, std::cout, std::cerr, zef::cli::run_correlation);
    std::cout.flush();
    return status;
#else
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
#endif
}
