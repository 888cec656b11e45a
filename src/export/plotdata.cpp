/*
 * Parses the result files and the deck's node names through one shared step: the file is split
 * into lines, then the lines are read one by one against fixed Fortran formats. The two result
 * readers append to the structure they are given, so it must arrive empty, and after a failure it
 * may hold the part read before the bad line. They report failure as false with a line and a
 * reason, while the name lookup gives an empty map. The column choice works on such a node list
 * and yields positions in it, not node numbers.
 */
#include "export/plotdata.h"

#include <cstdint>
#include <fstream>
#include <sstream>

#include "fortio/units.h"

namespace zef::exporter {

namespace {

bool lines_of(const std::string& path, std::vector<std::string>& lines) {
    std::string text;
    if (fortio::read_text_file(path, text) != 0) return false;
    // Ctrl-Z is the DOS end-of-file mark; bytes after it must not be taken for records.
    const std::size_t eof = text.find('\x1a');
    if (eof != std::string::npos) text.resize(eof);
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // A last line without a newline still counts, and a final newline adds no empty line.
        if (end == std::string::npos) end = text.size();
        std::string l = text.substr(pos, end - pos);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(std::move(l));
        pos = end + 1;
    }
    return true;
}

std::string trimmed(const std::string& s) {
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace

bool read_plot(const std::string& path, PlotData& p, int& line, std::string& why) {
    std::vector<std::string> lines;
    line = 0;
    if (!lines_of(path, lines)) {
        why = "cannot be opened";
        return false;
    }
    std::size_t at = 0;
    auto fail = [&](const char* reason) {
        line = static_cast<int>(at) + 1;
        why = reason;
        return false;
    };
    std::int32_t ntitle = 0;
    if (at >= lines.size() || !fortio::read_string(lines[at], "(1X,I5)", ntitle).ok() || ntitle < 0)
        return fail("the count of title lines cannot be read");
    ++at;
    for (int k = 0; k < ntitle; ++k, ++at) {
        if (at >= lines.size()) return fail("the file ends in its title");
        if (k == 0) p.title = trimmed(lines[at]);
    }
    std::int32_t nnode = 0;
    if (at >= lines.size() || !fortio::read_string(lines[at], "(2X,I10)", nnode).ok() || nnode < 0)
        return fail("the node count cannot be read");
    ++at;
    while (at < lines.size()) {
        float time = 0.0f;
        if (!fortio::read_string(lines[at], "(2X,F9.3)", time).ok())
            return fail("the plot time cannot be read");
        ++at;
        std::vector<int> nodes;
        std::vector<float> temps;
        // Whole lines are consumed until nnode pairs are held: with nnode 7 the second line
        // supplies two pairs and its other three are dropped.
        while (static_cast<int>(temps.size()) < nnode) {
            if (at >= lines.size()) return fail("the file ends inside a block");
            std::int32_t n[5] = {};
            float t[5] = {};
            if (!fortio::read_string(lines[at], "(1X,I5,F10.5,I5,F10.5,I5,F10.5,I5,F10.5,I5,F10.5)",
                                     n[0], t[0], n[1], t[1], n[2], t[2], n[3], t[3], n[4], t[4])
                     .ok())
                return fail("a node temperature cannot be read");
            for (int k = 0; k < 5 && static_cast<int>(temps.size()) < nnode; ++k) {
                nodes.push_back(n[k]);
                temps.push_back(t[k]);
            }
            ++at;
        }
        // The first block fixes the columns. Later blocks must repeat the nodes in the same order,
        // because temps stores positions only and p.nodes serves all blocks.
        if (p.times.empty())
            p.nodes = nodes;
        else if (nodes != p.nodes)
            return fail("the nodes of this block differ from the first block's");
        p.times.push_back(time);
        p.temps.push_back(std::move(temps));
    }
    return true;
}

bool read_fin(const std::string& path, FinData& f, int& line, std::string& why) {
    std::vector<std::string> lines;
    line = 0;
    if (!lines_of(path, lines)) {
        why = "cannot be opened";
        return false;
    }
    for (std::size_t at = 0; at < lines.size(); ++at) {
        std::int32_t n[5] = {};
        float t[5] = {};
        if (!fortio::read_string(lines[at], "(5(I5,F10.3))", n[0], t[0], n[1], t[1], n[2], t[2],
                                 n[3], t[3], n[4], t[4])
                 .ok()) {
            line = static_cast<int>(at) + 1;
            why = "a node temperature cannot be read";
            return false;
        }
        for (int k = 0; k < 5; ++k) {
            // Node number 0 marks an unused pair, which is dropped wherever it stands in the line.
            if (n[k] == 0) continue;
            f.nodes.push_back(n[k]);
            f.temps.push_back(t[k]);
        }
    }
    return true;
}

std::map<int, std::string> deck_node_names(const std::string& path) {
    std::map<int, std::string> names;
    std::vector<std::string> lines;
    if (!lines_of(path, lines)) return names;
    const auto ends_block = [](const std::string& l) {
        std::int32_t n = 0;
        return fortio::read_string(l, "(I5)", n).ok() && n > 22220;
    };
    // The search starts at the second line, so the title is never taken for the end of a block.
    // The size test keeps compare within the line.
    std::size_t at = 1;
    while (at < lines.size() && (lines[at].size() < 8 || lines[at].compare(4, 4, "2222") != 0))
        ++at;
    // If the search ran off the end, at stays past it and the check after the loop returns an
    // empty map.
    at += 4;  // the end of the comments, two control records, their end
    for (; at < lines.size() && !ends_block(lines[at]); ++at) {
        std::int32_t number = 0;
        float temp = 0.0f, cap = 0.0f;
        std::string name;
        if (!fortio::read_string(lines[at], "(I5,2F10.3,A48)", number, temp, cap, name).ok())
            return {};
        names[number < 0 ? -number : number] = trimmed(name);
    }
    if (at >= lines.size()) return {};
    return names;
}

std::vector<int> choose_columns(const std::vector<int>& nodes, const std::vector<Range>& ranges) {
    std::vector<int> columns;
    // Overlapping ranges are not merged: for nodes 5, 7, 9 the ranges 7-9 and 5-7 give columns 1,
    // 2, 0, 1.
    for (const Range& r : ranges)
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i] >= r.low && nodes[i] <= r.high) columns.push_back(static_cast<int>(i));
    return columns;
}

}  // namespace zef::exporter
