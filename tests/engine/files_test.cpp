// The files the engine writes are those of the command line: every deck of
// the fixtures and examples through both analyses (and the extended
// solvers where the build has them), run by zef1 in one folder and by the
// engine into another; every file, the status and a rejected deck's
// diagnostics compared.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "zef1/engine.h"

namespace fs = std::filesystem;

namespace {

// Read in binary so that the comparison is byte for byte. A file that cannot be opened gives an
// empty string, the same as an empty file, so existence has to be checked apart.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Outcome {
    int status = 0;
    std::string err;
};

// zef1 in folder, its standard error kept.
Outcome command_line(const fs::path& folder, const std::string& args) {
    // The shell changes into the folder first, so the deck is named by its bare file name and that
    // name heads the diagnostics. ZEF_BINARY_DIR has to be a string literal, since it is joined to
    // its neighbours at compile time.
    const std::string cmd = "cd '" + folder.string() + "' && '" ZEF_BINARY_DIR "/src/zef1' -q " +
                            args + " >/dev/null 2>zef1.err";
    const int raw = std::system(cmd.c_str());
    // std::system gives a wait status, not an exit code; a run ended by a signal becomes -1.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(folder / "zef1.err")};
}

// The diagnostics as the command line prints them, less the file's name.
std::string printed(const std::vector<zef1::Diagnostic>& ds) {
    std::string s;
    for (const zef1::Diagnostic& d : ds) {
        // Without a line number the text starts at the blank: " error: ..." against "12: error:
        // ...". That is what is left of "ROOT.INP: error: ..." and "ROOT.INP:12: error: ..." once
        // without_files has cut the name and its colon.
        if (d.line > 0) s += std::to_string(d.line) + ":";
        const char* kind = d.severity == zef1::Severity::Error     ? "error"
                           : d.severity == zef1::Severity::Warning ? "warning"
                                                                   : "note";
        s += std::string(" ") + kind + ": " + d.message + "\n";
    }
    return s;
}

// Keeps the lines that begin with the deck's name and a colon, and drops the rest of standard
// error.
std::string without_files(const std::string& err, const std::string& file) {
    std::istringstream in(err);
    std::string s;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(file + ":", 0) == 0) s += line.substr(file.size() + 1) + "\n";
    return s;
}

// The extended flag picks Newton for a steady run and the implicit method for a transient one.
struct Way {
    const char* id;
    const char* args;  // of zef1, after the deck
    bool transient;
    bool extended;
};

TEST(EngineFiles, EveryFixtureAsTheCommandLineWritesIt) {
    // Set in this process and inherited by zef1, so both sides see the same value.
    setenv("SOURCE_DATE_EPOCH", "615546330", 1);
    const Way ways[] = {{"steady", "steady", false, false},
                        {"transient", "transient", true, false},
                        {"newton", "steady --solver newton", false, true},
                        {"implicit", "transient --method implicit", true, true}};
    const fs::path work =
        fs::temp_directory_path() / ("zef1-engine-files-" + std::to_string(getpid()));
    int compared = 0;
    std::vector<fs::path> decks;
    for (const char* dir : {"/tests/fixtures", "/examples"})
        for (const auto& e : fs::directory_iterator(fs::path(ZEF_SOURCE_DIR) / (dir + 1)))
            if (e.path().extension() == ".INP") decks.push_back(e.path());
    // Directory order is unspecified; sorting makes the runs repeatable.
    std::sort(decks.begin(), decks.end());
    for (const fs::path& deck : decks) {
        const std::string root = deck.stem().string();
        for (const Way& w : ways) {
#ifndef ZEF_HAVE_EXTENDED
            if (w.extended) continue;
#endif
            SCOPED_TRACE(root + " " + w.id);
            // Emptied for each deck and way, so that no file of an earlier run is compared.
            fs::remove_all(work);
            const fs::path cli = work / "cli", mine = work / "engine";
            fs::create_directories(cli);
            fs::create_directories(mine);
            for (const char* dir : {"tests/fixtures", "examples"})
                for (const auto& e : fs::directory_iterator(fs::path(ZEF_SOURCE_DIR) / dir))
                    fs::copy_file(e.path(), cli / e.path().filename(),
                                  fs::copy_options::overwrite_existing);
            // Outputs copied along with the decks would pass for files of this run.
            for (const char* ext : {".OUT", ".FIN", ".PLT"}) fs::remove(cli / (root + ext));
            std::string init;
            Outcome run = command_line(cli, std::string(w.args) + " " + root + ".INP");
            // A deck that asks for initial temperatures is run again with START.TMP, and the
            // engine gets its own copy through init; otherwise init stays empty.
            if (run.status == 64 && run.err.find("--init") != std::string::npos) {
                fs::copy_file(cli / "START.TMP", mine / "START.TMP");
                init = (mine / "START.TMP").string();
                run = command_line(cli, std::string(w.args) + " " + root + ".INP --init START.TMP");
            }
            if (run.status == 64) continue;  // a usage the engine refuses too (too many nodes)
            const fs::path copy = mine / (root + ".INP");
            fs::copy_file(deck, copy);
            try {
                const zef1::Deck d =
                    zef1::Deck::read_file(copy.string(), zef1::Limits::Classic, init);
                zef1::Result r;
                if (w.transient) {
                    zef1::TransientOptions o;
                    o.implicit = w.extended;
                    r = d.transient(o);
                } else {
                    zef1::SteadyOptions o;
                    o.newton = w.extended;
                    r = d.steady(o);
                }
                // The engine's status values have to equal zef1's exit codes. Unsuccessful runs
                // other than cancelled ones are written too, so their files are also compared.
                EXPECT_EQ(static_cast<int>(r.status), run.status) << run.err << r.message;
                if (r.status != zef1::Status::Cancelled) r.write(mine.string());
            } catch (const zef1::DeckError& e) {
                // A rejected deck must exit with 1, and its files are not compared.
                EXPECT_EQ(run.status, 1) << e.what();
                // A deck both readers reject is refused with the steady-state reader's findings.
                if (!w.transient)
                    EXPECT_EQ(printed(e.diagnostics()), without_files(run.err, root + ".INP"));
                continue;
            } catch (const std::invalid_argument& e) {
                ADD_FAILURE() << e.what();
                continue;
            }
            for (const char* ext : {".OUT", ".FIN", ".PLT"}) {
                SCOPED_TRACE(ext);
                EXPECT_EQ(fs::exists(mine / (root + ext)), fs::exists(cli / (root + ext)));
                if (!fs::exists(cli / (root + ext)) || !fs::exists(mine / (root + ext))) continue;
                // Compared as a bool, so a mismatch does not print both files whole.
                EXPECT_TRUE(slurp(mine / (root + ext)) == slurp(cli / (root + ext)));
                ++compared;
            }
        }
    }
    fs::remove_all(work);
    // Guards against passing with nothing compared: at three files in each of two ways, seven
    // decks give 42.
    EXPECT_GT(compared, 40);
}

}  // namespace
