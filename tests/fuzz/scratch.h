// Shared by the fuzz targets: a scratch folder of their own, made once and
// entered, fixture files copied into it, and whole runs of the program on a
// scripted console.  A run that ends with an internal error (an exception
// the program did not expect) is a finding: it aborts.
#pragma once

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

#include "main/zefmain.h"

namespace zef::fuzz {

inline const std::filesystem::path& scratch() {
    static const std::filesystem::path dir = [] {
        char tmpl[] = "/tmp/zef-fuzz-XXXXXX";
        const char* d = mkdtemp(tmpl);
        if (d == nullptr || chdir(d) != 0) std::abort();
        setenv("SOURCE_DATE_EPOCH", "0", 1);
        // Removed when the fuzzer ends its run (from a copy that outlives
        // the static objects).
        static const char* const made = strdup(d);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        return std::filesystem::path(d);
    }();
    return dir;
}

inline void put(const std::string& name, std::string_view bytes) {
    std::ofstream f(scratch() / name, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string_view bytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Copies fixture files into the scratch folder.
inline void fixtures(std::initializer_list<const char*> names) {
    const std::filesystem::path from = std::filesystem::path(ZEF_SOURCE_DIR) / "tests" / "fixtures";
    for (const char* n : names)
        std::filesystem::copy_file(from / n, scratch() / n,
                                   std::filesystem::copy_options::overwrite_existing);
}

// The program from the title screen on the typed answers; the input ends
// after them.
inline int run(const std::string& typed) {
    (void)scratch();
    std::istringstream in(typed);
    std::ostringstream out, err;
    auto z = std::make_unique<Zef>(in, out, err);
    const int status = main::MAIN(*z);
    if (status == 4) {
        std::fputs(err.str().c_str(), stderr);
        std::abort();
    }
    return status;
}

}  // namespace zef::fuzz
