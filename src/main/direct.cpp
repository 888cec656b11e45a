// Menu entry 7.  The listing is made here rather than by a command
// interpreter, so that nothing typed at the prompt can run as a command;
// its layout is the familiar one of the DIR command.
#include "main/direct.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <filesystem>

#include "console/screen.h"
#include "main/zefmain.h"

namespace zef::main {

namespace fs = std::filesystem;

// Scans greedily with one point of retry: a * first stands for nothing, and at a mismatch the
// latest * takes one more character of the name. For a*c and abcc, the c fails on b, so mark goes
// to 2; it then matches the first c but the pattern runs out, so mark goes to 3, and the last c
// ends both: true.
bool wildcard_match(std::string_view p, std::string_view n) {
    auto low = [](char c) {
        // tolower is undefined for negative values, which a signed char holds for bytes above 127,
        // hence the cast to unsigned char.
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    std::size_t pi = 0, ni = 0, star = std::string_view::npos, mark = 0;
    while (ni < n.size()) {
        // A * in the pattern is kept out of the literal comparison, or a * in the name would use
        // it up as an ordinary character.
        if (pi < p.size() && (p[pi] == '?' || (p[pi] != '*' && low(p[pi]) == low(n[ni])))) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ni;
        } else if (star != std::string_view::npos) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

namespace {

std::string with_commas(std::uintmax_t v) {
    std::string s = std::to_string(v);
    // Commas go in from the right so that the positions still to come do not shift: 1234567
    // becomes 1234,567 at k = 4 and 1,234,567 at k = 1. k is signed, so a number of one or two
    // digits starts below 0 and gets no comma.
    for (int k = static_cast<int>(s.size()) - 3; k > 0; k -= 3)
        s.insert(static_cast<std::size_t>(k), ",");
    return s;
}

std::string pad_left(const std::string& s, std::size_t w) {
    return s.size() >= w ? s : std::string(w - s.size(), ' ') + s;
}

std::string stamp(const fs::file_time_type& t) {
    // file_clock may count from another epoch than system_clock, so the time is converted before
    // it becomes a time_t.
    const auto sys = std::chrono::file_clock::to_sys(t);
    const std::time_t tt = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(sys));
    std::tm tm{};
    localtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%m/%d/%Y  %I:%M %p", &tm);
    return buf;
}

struct Entry {
    std::string name;
    bool dir = false;
    std::uintmax_t size = 0;
    std::string when;
};

}  // namespace

std::vector<std::string> dir_listing(std::string_view command_line) {
    std::string_view rest = command_line.size() > 4 ? command_line.substr(4) : std::string_view();
    // As with DIR, blanks, semicolons and commas separate the words of the
    // command line; the first word is the mask.
    const std::size_t b = rest.find_first_not_of(" ;,");
    std::string mask;
    if (b != std::string_view::npos) {
        const std::size_t e = rest.find_first_of(" ;,", b);
        mask = std::string(
            rest.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b));
    }
    std::error_code ec;
    fs::path folder(".");
    std::string pattern = "*";
    if (!mask.empty()) {
        const fs::path mp(mask);
        if (fs::is_directory(mp, ec)) {
            folder = mp;
        } else {
            if (mp.has_parent_path()) folder = mp.parent_path();
            pattern = mp.filename().string();
            // A mask of *.* also lists names without a period, which wildcard_match would refuse.
            // The name part is empty when the mask ends in a slash.
            if (pattern == "*.*" || pattern.empty()) pattern = "*";
        }
    }

    std::vector<Entry> entries;
    // The error-code forms keep a missing or unreadable folder from throwing: the loop ends and
    // the entries read so far are listed. Constructing the iterator also resets what is_directory
    // left in ec.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.' || !wildcard_match(pattern, name)) continue;
        Entry e;
        e.name = name;
        // A separate code for each entry, so that a file that vanishes or cannot be examined does
        // not end the loop, which tests ec.
        std::error_code ec2;
        e.dir = it->is_directory(ec2);
        if (!e.dir) e.size = it->file_size(ec2);
        // file_size returns the largest uintmax_t when it fails, which would spoil the column and
        // the byte total.
        if (ec2) e.size = 0;
        const auto t = it->last_write_time(ec2);
        // The 20 blanks are the width of a stamp (10 for the date, 2 blanks, 8 for the time), so
        // the later columns stay in line.
        e.when = ec2 ? std::string(20, ' ') : stamp(t);
        entries.push_back(std::move(e));
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& x, const Entry& y) { return x.name < y.name; });

    std::vector<std::string> lines;
    const fs::path shown = fs::absolute(folder, ec).lexically_normal();
    lines.push_back(" Directory of " + shown.string());
    lines.push_back("");
    if (entries.empty()) {
        lines.push_back("File Not Found");
        return lines;
    }
    std::uintmax_t files = 0, dirs = 0, bytes = 0;
    for (const Entry& e : entries) {
        if (e.dir) {
            ++dirs;
            // The text between date and name is 19 columns wide, as are the 18 of the padded size
            // and its blank below, so names line up.
            lines.push_back(e.when + "    <DIR>          " + e.name);
        } else {
            ++files;
            bytes += e.size;
            lines.push_back(e.when + pad_left(with_commas(e.size), 18) + " " + e.name);
        }
    }
    lines.push_back(pad_left(std::to_string(files), 16) + " File(s) " +
                    pad_left(with_commas(bytes), 14) + " bytes");
    std::string free_text;
    const fs::space_info sp = fs::space(folder, ec);
    if (!ec) free_text = " " + pad_left(with_commas(sp.available), 15) + " bytes free";
    lines.push_back(pad_left(std::to_string(dirs), 16) + " Dir(s)" + free_text);
    return lines;
}

void DIRECT(Zef& z) {
    using namespace console;
    Units& u = z.units;
    CLEAR(u);
    CURSOR(u, 5, 5);
    u.write(5, "('&Enter search mask: ')");
    std::string answer;
    u.read(5, "(A50)", answer);
    std::string command = "DIR " + answer;
    // The four characters of "DIR " count towards the 50, which leaves 46 for the mask. The
    // padding blanks are separators to dir_listing and never join the mask.
    command.resize(50, ' ');
    CLEAR(u);
    for (const std::string& line : dir_listing(command)) u.write(5, "(1X,A)", line);
    u.write(5, "(/,/,' Press ENTER to Continue...')");
    std::string ignored;
    u.read_or_blank(5, "(A1)", ignored);
    CLEAR(u);
}

}  // namespace zef::main
