// zef1: the thermal network analyser.
#include <iostream>
#include <memory>

#include "cli/cli.h"
#include "main/zefmain.h"

// Without arguments the menu, as always; with any, the command line.
int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    zef::console::install_signal_handlers();
    if (argc > 1) {
        const int status = zef::cli::run(argc, argv, std::cout, std::cerr);
        std::cout.flush();
        return status;
    }
    zef::console::FdInput keyboard(0);
    std::istream in(&keyboard);
    auto z = std::make_unique<zef::Zef>(in, std::cout, std::cerr, zef::console::charset_from_environment());
    const int status = zef::main::MAIN(*z);
    std::cout.flush();
    return status;
}
