// Text files of a test compared with the files a run wrote: read whole,
// split into lines, and compared line by line so that a failure names the
// first line where they part.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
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

}  // namespace zef::testing
