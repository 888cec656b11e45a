// The node pair list of entries 4, 5 and 6, and the refusal of an output
// file that is one of the entry's own input files.
//
// The three entries lay their lists out a little differently (the row, the
// width of the answer field, the words of the messages, which refusals show
// the prompt again); PairScreen holds those differences, and everything
// else is done once here.  The answer field is in reverse video while the
// answer is read; the messages go to row 20, blanked first, and the cursor
// then stands at (18, 26).
#include "post/dialogue.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "console/screen.h"

namespace zef::post {

using namespace console;

namespace {

namespace fs = std::filesystem;

std::string trimmed(const std::string& s) {
    const auto e = s.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The file a name stands for, as the units open it: the exact name when it
// exists, else the first case-blind match in its folder, else the name.
std::string found(const std::string& name) {
    std::error_code ec;
    const fs::path p(name);
    if (name.empty() || fs::exists(p, ec)) return name;
    const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    const std::string want = lower(p.filename().string());
    std::string best;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string have = it->path().filename().string();
        if (lower(have) == want && (best.empty() || have < best)) best = have;
    }
    if (best.empty()) return name;
    return p.has_parent_path() ? (dir / best).string() : best;
}

fs::path absolute_path(const std::string& name) {
    std::error_code ec;
    const fs::path a = fs::absolute(fs::path(name), ec);
    return (ec ? fs::path(name) : a).lexically_normal();
}

}  // namespace

bool same_file(const std::string& typed, const std::string& path) {
    const std::string a = found(trimmed(typed));
    const std::string b = trimmed(path);
    if (a.empty() || b.empty()) return false;
    struct stat sa = {};
    struct stat sb = {};
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return absolute_path(a) == absolute_path(b);
}

void refuse_same_file(Zef& z, int row, int blank, const std::string& name, const char* role) {
    // The message must end inside the frame (column 78): a long name is
    // shown by its end, which names the file.
    constexpr std::size_t kRoom = 26;
    std::string shown = trimmed(name);
    if (shown.size() > kRoom) shown = "..." + shown.substr(shown.size() - (kRoom - 3));
    CURSOR(z.units, row, 5);
    z.units.write(z.m.LUCON, "('&',A)", std::string(static_cast<std::size_t>(blank), ' '));
    CURSOR(z.units, row, 5);
    z.units.write(z.m.LUCON, "('&ERROR --> ',A,' is the ',A,'... Please re-enter')", shown,
                  std::string(role));
}

void ask_node_pairs(Zef& z, const PairScreen& screen,
                    const std::function<PairTaken(INTEGER low, INTEGER high)>& take) {
    Units& u = z.units;
    const int con = z.m.LUCON;
    const auto message = [&](fortio::FormatText text) {
        CURSOR(u, 20, 5);
        u.write(con, text);
    };
    bool prompt = true;
    while (true) {
        if (prompt) {
            if (screen.normal_before_prompt) CHGSCR(u, 0);
            CURSOR(u, screen.row, 5);
            u.write(con, "('&Enter node pair -->')");
        }
        prompt = false;
        CHGSCR(u, 7);
        CURSOR(u, screen.row, 26);
        u.write(con, "('&',A)", std::string(static_cast<std::size_t>(screen.field), ' '));
        CURSOR(u, screen.row, 26);
        std::string answer;
        u.read_or_blank(con, "(A80)", answer);
        Fields fields;
        int count = 0;
        int error = 0;
        PARSE(answer, fields, count, error);
        if (count == 0) {
            if (screen.normal_at_end) CHGSCR(u, 0);
            return;
        }
        CHGSCR(u, 0);
        CURSOR(u, 20, 5);
        u.write(con, "('&',A)", std::string(static_cast<std::size_t>(screen.blank), ' '));
        CURSOR(u, 18, 26);
        if (count != 2) {
            message(screen.count_message);
            prompt = screen.prompt_after_count;
            continue;
        }
        INTEGER low = 0;
        INTEGER high = 0;
        if (!fortio::read_string(fields[0], "(BN,I5)", low).ok() ||
            !fortio::read_string(fields[1], "(BN,I5)", high).ok()) {
            prompt = true;
            continue;
        }
        if (low == 0 && high == 0) return;
        if (high == 0) {
            prompt = true;
            continue;
        }
        if (high < low) {
            message(screen.order_message);
            prompt = screen.prompt_after_order;
            continue;
        }
        switch (take(low, high)) {
            case PairTaken::Stored:
            case PairTaken::Refused: break;
            case PairTaken::Last: return;
        }
    }
}

}  // namespace zef::post
