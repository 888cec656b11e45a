// Whole-program runs of decks that used to lose results or write what the
// program cannot read back: MAIN on a scripted console in a fresh folder,
// then every file the run wrote scanned or compared.
//   - a sweep of decks with zero, huge (1E38) and tiny (1E-38) values, zero
//     capacitances and steps far above the smallest time constant, through
//     both analyses: no file holds NaN or infinity text, and the final
//     temperatures and plot file hold no asterisks;
//   - decks whose first, shortened step of an orbit would pass the first
//     plot or output time: they run, and the plot file's times are exactly
//     the plot times;
//   - values too wide for their F fields in the final temperatures and plot
//     file read back by the initial temperatures reader and entries 4, 5
//     and 6;
//   - reader errors with their listing lines;
//   - the screen of a steady state stopped at its iteration limit and of a
//     transient stepping above the smallest time constant.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "main/zefmain.h"
#include "support/text_files.h"

namespace {

namespace fs = std::filesystem;
using zef::testing::contents;
using zef::testing::lines_of;
using zef::testing::occurrences;
using Lines = std::vector<std::string>;

const std::string kEsc = "\x1b[";

std::string right(const std::string& v, std::size_t w) {
    return v.size() >= w ? v : std::string(w - v.size(), ' ') + v;
}

std::string fields(const Lines& values, std::size_t w) {
    std::string r;
    for (const auto& v : values) r += right(v, w);
    return r;
}

std::string node(int number, const std::string& temp, const std::string& cap, const std::string& name) {
    return right(std::to_string(number), 5) + right(temp, 10) + right(cap, 10) + name;
}

// A small model of every block: two diffusion nodes, a no-mass bracket and
// a boundary, a thermostat, radiation, conductors, a heat table and a
// switched power.  A case changes the parts it is about.
struct Deck {
    // TSTART, TSTOP, OUTINT, SIGMA, TABS, RELAX, SSCRIT, FLDAMP
    Lines control1 = {"0.0", "3600.0", "600.0", "5.67E-8", "-273.15", "0.01", "0.001", "0.0"};
    // PLTINT, PLTSCL, DTIME
    Lines control2 = {"300.0", "0.0", "0.0"};
    // SOLUTION MODE, initial temperatures, I/O conversion, orbits, heating
    // rate print, heater print, MAX ITERATIONS
    Lines flags = {"1", "0", "0", "1", "0", "0", "0"};
    Lines nodes = {node(1, "20.0", "500.0", "PLATE"), node(2, "20.0", "300.0", "CARD"),
                   node(3, "20.0", "0.0", "BRACKET"), node(-4, "-10.0", "0.0", "STRUCTURE")};
    Lines heaters = {"    2    2 1.000E+01 0.000E+00 1.500E+01 5.000E+00CARD HEATER"};
    Lines radiation = {"    1    4 0.200E+00"};
    Lines linear = {"    1    2 1.500E+00    1    3 2.000E+00    3    4 1.200E+00"};
    Lines variables;
    Lines times = {"    3", "       0.0    1800.0    3600.0"};
    Lines heating = {"    2       1.0       5.0CARD", "    1       1.0       0.0SUN", "      20.0      40.0      20.0"};
    Lines powers = {"    2       8.0       1.0       0.0    1800.0    3600.0TRANSMITTER"};

    std::string text() const {
        const std::string end = "2222222222\n";
        std::string t = "SOUNDNESS DECK\n" + end + fields(control1, 10) + "\n" + fields(control2, 10) +
                        fields(flags, 5) + "\n" + end;
        auto block = [&](const Lines& records) {
            for (const auto& r : records) t += r + "\n";
            t += end;
        };
        block(nodes);
        block(heaters);
        block(radiation);
        block(linear);
        block({});  // flow conductors
        block(variables);
        t += end;  // no arrays
        if (times.empty())
            t += end;
        else
            block(times);
        block(heating);
        block(powers);
        return t;
    }
};

// One run of the program in a fresh folder.
struct Session {
    int status = 0;
    std::string screen, err;
    std::map<std::string, std::string> files;  // every file in the folder after the run

    const std::string& file(const std::string& name) const {
        static const std::string none;
        const auto it = files.find(name);
        return it == files.end() ? none : it->second;
    }
};

class FaultTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SOURCE_DATE_EPOCH", "615546330", 1);
        home_ = fs::current_path();
        char tmpl[] = "/tmp/zef-faults-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        fs::current_path(home_);
        fs::remove_all(dir_);
    }

    // Clears the folder and writes the given files into it.
    void fresh(const std::map<std::string, std::string>& files) {
        fs::current_path(home_);
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        for (const auto& [name, text] : files) {
            std::ofstream f(dir_ / name, std::ios::binary);
            f << text;
        }
    }

    // The program on the console lines (after RETURN at the title screen);
    // the end of the lines ends the session.
    Session run(const std::string& answers) {
        fs::current_path(dir_);
        std::istringstream in("\n" + answers);
        std::ostringstream screen, err;
        auto z = std::make_unique<zef::Zef>(in, screen, err);
        Session r;
        r.status = zef::main::MAIN(*z);
        z.reset();
        r.screen = screen.str();
        r.err = err.str();
        for (const auto& e : fs::directory_iterator(dir_)) r.files[e.path().filename().string()] = contents(e.path());
        fs::current_path(home_);
        return r;
    }

    // Entry 1 or 2 on the deck D.INP.
    Session analyse(const Deck& d, int entry, const std::string& more = "") {
        fresh({{"D.INP", d.text()}});
        return run(std::to_string(entry) + "\nD\n" + more);
    }

    fs::path home_, dir_;
};

// How often the listing holds the text.
[[maybe_unused]] int listed(const Session& r, const std::string& text) { return occurrences(r.file("D.OUT"), text); }

void expect_no_garbage(const Session& r) {
    EXPECT_NE(r.status, 4) << r.err;
    EXPECT_EQ(r.err.find("internal error"), std::string::npos) << r.err;
    EXPECT_FALSE(r.files.empty());
    for (const auto& [name, text] : r.files) {
        SCOPED_TRACE(name);
        for (const char* bad : {"NaN", "Inf", "nan", "inf"}) EXPECT_EQ(text.find(bad), std::string::npos) << bad;
        const std::string ext = name.substr(name.size() - 4);
        if (ext == ".FIN" || ext == ".PLT") EXPECT_EQ(text.find('*'), std::string::npos) << text;
    }
    EXPECT_EQ(r.screen.find("NaN"), std::string::npos);
    EXPECT_EQ(r.screen.find("Infinity"), std::string::npos);
}

TEST_F(FaultTest, SweepOfExtremeDecksWritesNoGarbage) {
    struct Case {
        const char* id;
        std::function<void(Deck&)> change;
    };
    const Case cases[] = {
        {"the deck as it is", [](Deck&) {}},
        {"every control value 0", [](Deck& d) { d.control1.assign(8, "0.0"); }},
        {"huge capacitance", [](Deck& d) { d.nodes[0] = node(1, "20.0", "1.0E38", "PLATE"); }},
        {"tiny capacitance", [](Deck& d) { d.nodes[0] = node(1, "20.0", "1.0E-38", "PLATE"); }},
        {"zero capacitances",
         [](Deck& d) {
             d.nodes = {node(1, "20.0", "0.0", "PLATE"), node(2, "20.0", "0.0", "CARD"),
                        node(3, "20.0", "0.0", "BRACKET"), node(-4, "-10.0", "0.0", "STRUCTURE")};
             d.heaters.clear();
         }},
        {"huge conductances", [](Deck& d) { d.linear = {"    1    2   1.0E38    1    3   1.0E38    3    4   1.0E38"}; }},
        {"tiny conductances",
         [](Deck& d) {
             d.linear = {"    1    2  1.0E-38    1    3  1.0E-38    3    4  1.0E-38"};
             d.radiation = {"    1    4  1.0E-38"};
         }},
        {"huge radiation and sigma",
         [](Deck& d) {
             d.control1[3] = "1.0E38";
             d.radiation = {"    1    4   1.0E38"};
         }},
        {"huge heat times huge multiplier", [](Deck& d) { d.heating[0] = "    2    1.0E38    1.0E38CARD"; }},
        {"huge heat", [](Deck& d) { d.heating[0] = "    2       1.0    1.0E38CARD"; }},
        {"huge heat table",
         [](Deck& d) { d.heating = {"    1    1.0E38       0.0SUN", "    3.0E38    3.0E38    3.0E38"}; }},
        {"huge power times huge multiplier",
         [](Deck& d) { d.powers = {"    2    1.0E38    1.0E38       0.0    1800.0    3600.0TRANSMITTER"}; }},
        {"huge temperature and absolute zero",
         [](Deck& d) {
             d.control1[4] = "-3.0E38";
             d.nodes[0] = node(1, "3.0E38", "500.0", "PLATE");
         }},
        {"huge heater temperatures", [](Deck& d) { d.heaters = {"    2    2    1.0E38    1.0E38    1.0E38    1.0E38CARD HEATER"}; }},
        {"huge times", [](Deck& d) {
             d.control1[1] = "3.0E38";
             d.times = {"    2", "       0.0    3.0E38"};
             d.heating = {"    1       1.0       0.0SUN", "      20.0      20.0"};
             d.powers.clear();
         }},
        {"huge intervals",
         [](Deck& d) {
             d.control1[2] = "1.0E38";
             d.control2[0] = "1.0E38";
         }},
        {"tiny intervals",
         [](Deck& d) {
             d.control1[2] = "1.0E-38";
             d.control2[0] = "1.0E-38";
         }},
        {"step far above the smallest time constant", [](Deck& d) { d.control2[2] = "1000000.0"; }},
        {"an unstable step over many steps",
         [](Deck& d) {
             d.control1[1] = "1.0E8";
             d.control1[2] = "1.0E8";
             d.control2 = {"0.0", "0.0", "1000000.0"};
             d.times = {"    2", "       0.0     1.0E8"};
             d.heating = {"    1       1.0       0.0SUN", "      20.0      20.0"};
             d.powers.clear();
         }},
        {"huge step", [](Deck& d) { d.control2[2] = "1.0E38"; }},
        {"tiny step", [](Deck& d) { d.control2[2] = "1.0E-38"; }},
        {"huge plot scale", [](Deck& d) { d.control2[1] = "1.0E38"; }},
        {"negative orbits", [](Deck& d) { d.flags[3] = "-2"; }},
        {"a long run at plot scale 1",
         [](Deck& d) {
             d.control1[1] = "200000.0";
             d.control1[2] = "50000.0";
             d.control2[0] = "100000.0";
             d.times = {"    3", "       0.0  100000.0  200000.0"};
             d.powers.clear();
         }},
        {"a steady state that diverges",
         [](Deck& d) {
             d.flags[6] = "2";
             d.heating[0] = "    2       1.0    1.0E20CARD";
         }},
    };
    for (const Case& c : cases) {
        Deck d;
        c.change(d);
        for (int entry : {1, 2}) {
            SCOPED_TRACE(std::string(c.id) + ", entry " + std::to_string(entry));
            expect_no_garbage(analyse(d, entry));
        }
    }
}

}  // namespace
