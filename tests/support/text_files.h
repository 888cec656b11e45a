// Text files of a test compared with the files a run wrote: read whole,
// split into lines, and compared line by line so that a failure names the
// first line where they part.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zef::testing {

inline std::string contents(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream s(text);
    for (std::string l; std::getline(s, l);) lines.push_back(l);
    return lines;
}

// A file's lines, without their line ends.
inline std::vector<std::string> file_lines(const std::filesystem::path& p) {
    return lines_of(contents(p));
}

inline int occurrences(const std::string& hay, const std::string& needle) {
    int n = 0;
    for (auto p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
    return n;
}

// The first line where the two texts part, with both lines; the files are
// equal when nothing is reported.
inline void expect_same_lines(const std::string& what, const std::string& expected_text,
                              const std::string& actual_text) {
    const auto expected = lines_of(expected_text);
    const auto actual = lines_of(actual_text);
    const std::size_t n = std::min(expected.size(), actual.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (expected[i] != actual[i]) {
            ADD_FAILURE() << what << " differs first at line " << i + 1 << "\n  expected: ["
                          << expected[i] << "]\n  actual:   [" << actual[i] << "]";
            return;
        }
    }
    if (expected.size() != actual.size()) {
        ADD_FAILURE() << what << " has " << actual.size() << " lines, expected " << expected.size()
                      << "; first line beyond the shorter: ["
                      << (actual.size() > n ? actual[n] : expected[n]) << "]";
        return;
    }
    EXPECT_EQ(expected_text, actual_text) << what << ": same lines, different line ends";
}

// Records compared one by one, each failure naming its record; a missing
// record shows as <none>.
inline void expect_lines(const std::vector<std::string>& got,
                         const std::vector<std::string>& want) {
    for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
        SCOPED_TRACE("record " + std::to_string(i + 1));
        EXPECT_EQ(i < got.size() ? got[i] : "<none>", i < want.size() ? want[i] : "<none>");
    }
}

// A plot file written line by line in the plot file's layout, for sizes a
// model cannot hold: nodes 1..nodes, times step, 2 x step, ..., node i at
// time j at i + 0.5 j.
inline void write_plot_text(const std::filesystem::path& path, int nodes, int times,
                            double step = 1.0) {
    std::ofstream f(path);
    char buf[64];
    f << "    1\nGENERATED\n";
    std::snprintf(buf, sizeof buf, "  %10d%14.4f\n", nodes, 1.0);
    f << buf;
    for (int j = 1; j <= times; ++j) {
        std::snprintf(buf, sizeof buf, "  %9.3f\n", step * j);
        f << buf;
        for (int i = 1; i <= nodes; ++i) {
            if (i % 5 == 1) f << " ";
            std::snprintf(buf, sizeof buf, "%5d%10.5f", i, i + 0.5 * j);
            f << buf;
            if (i % 5 == 0 || i == nodes) f << "\n";
        }
    }
}

}  // namespace zef::testing
