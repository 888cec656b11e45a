// Fuzz target of the deck reader: each input is a deck (and, for decks that
// ask for one, the initial temperature file), read through INPUTT in a
// steady-state or a transient analysis as the first byte says.  Any crash,
// hang, sanitizer report or escaping exception other than the program's own
// clean stop is a finding.
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "fortio/units.h"
#include "input/inputt.h"

namespace {

const std::string& work_dir() {
    static const std::string dir = [] {
        char tmpl[] = "/tmp/zef-fuzz-XXXXXX";
        const char* d = mkdtemp(tmpl);
        if (d == nullptr) std::abort();
        // Removed when the fuzzer ends its run (from a copy that outlives
        // the static objects).
        static const char* const made = strdup(d);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        return std::string(d);
    }();
    return dir;
}

void put(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& dir = work_dir();
    put(dir + "/FUZZ.INP", data, size);
    put(dir + "/INITIAL", data, size);
    std::istringstream in(dir + "/FUZZ\n" + dir + "/INITIAL\n\n");
    std::ostringstream out, err;
    auto z = std::make_unique<zef::Zef>(in, out, err);
    z->m.ITYPE = size > 0 && (data[0] & 1) != 0 ? 2 : 1;
    try {
        zef::input::INPUTT(*z, 1.4f);
    } catch (const zef::fortio::ProgramStop&) {
        // A clean stop of the program (too many conductors, end of input).
    }
    z->units.close_all();
    return 0;
}
