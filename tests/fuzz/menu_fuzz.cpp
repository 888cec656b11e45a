// Fuzz target of every dialogue: each input is the stream of answers typed
// from the title screen on, in a scratch folder holding fixture decks, plot
// and final temperatures files.  A slash in an answer becomes an
// underscore, so every file the run names stays in the scratch folder; what
// a run writes there is removed or put back before the next.
#include <map>

#include "fuzz/scratch.h"

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

const std::map<std::string, std::string>& originals() {
    static const std::map<std::string, std::string> all = [] {
        zef::fuzz::fixtures({"SSLIN.INP", "TRHTR.INP", "TRLOOP.INP", "INITT.INP", "START.TMP",
                             "ERRORS.INP", "CMPA.FIN", "CMPB.FIN", "RFPAGE8.PLT", "LR30.PLT",
                             "PCBMINI.INP"});
        std::map<std::string, std::string> m;
        for (const auto& e : fs::directory_iterator(zef::fuzz::scratch()))
            m[e.path().filename().string()] = contents(e.path());
        return m;
    }();
    return all;
}

void restore() {
    const auto& keep = originals();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(zef::fuzz::scratch(), ec)) {
        const std::string name = e.path().filename().string();
        const auto it = keep.find(name);
        if (it == keep.end())
            fs::remove_all(e.path(), ec);
        else if (contents(e.path()) != it->second)
            zef::fuzz::put(name, it->second);
    }
    for (const auto& [name, bytes] : keep)
        if (!fs::exists(zef::fuzz::scratch() / name)) zef::fuzz::put(name, bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)originals();
    std::string typed(zef::fuzz::bytes(data, size));
    for (char& c : typed)
        if (c == '/' || c == '\0') c = '_';
    zef::fuzz::run(typed);
    restore();
    return 0;
}
