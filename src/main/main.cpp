// zef1: the thermal network analyser.
#include <iostream>
#include <memory>

#include "main/zefmain.h"

int main() {
    std::ios::sync_with_stdio(false);
    zef::console::install_signal_handlers();
    zef::console::FdInput keyboard(0);
    std::istream in(&keyboard);
    auto z = std::make_unique<zef::Zef>(in, std::cout, std::cerr, zef::console::charset_from_environment());
    const int status = zef::main::MAIN(*z);
    std::cout.flush();
    return status;
}
