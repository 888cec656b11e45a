// Node ranges of the command line.
#include "cli/ranges.h"

#include <gtest/gtest.h>

namespace {

using zef::cli::NodeRange;
using zef::cli::parse_ranges;

// The expected pairs are inclusive ends in the order written: "1-10,20,30-35" gives (1,10),
// (20,20) and (30,35), and "30-35,1-2" is not sorted. A lone number is a range whose ends are
// equal.
TEST(Ranges, ListsInTheOrderGiven) {
    struct Case {
        const char* text;
        std::vector<std::pair<int, int>> want;
    };
    for (const Case& c : {Case{"1-10,20,30-35", {{1, 10}, {20, 20}, {30, 35}}}, Case{"7", {{7, 7}}},
                          Case{"30-35,1-2", {{30, 35}, {1, 2}}}, Case{"5-5", {{5, 5}}},
                          Case{"99999", {{99999, 99999}}}}) {
        SCOPED_TRACE(c.text);
        std::vector<NodeRange> r;
        std::string why;
        ASSERT_TRUE(parse_ranges(c.text, r, why)) << why;
        // The loop below indexes both lists by k, so a wrong count has to end the test here.
        ASSERT_EQ(r.size(), c.want.size());
        for (std::size_t k = 0; k < r.size(); ++k) {
            EXPECT_EQ(r[k].low, c.want[k].first);
            EXPECT_EQ(r[k].high, c.want[k].second);
        }
    }
}

// Zero, 100000, falling ends, blanks and empty parts are refused, and a refusal must also leave a
// reason in why.
TEST(Ranges, Refused) {
    for (const char* text :
         {"", "5-1", "0", "0-3", "1,,2", "1-", "-3", "a", "1-2-3", "100000", "1 - 2", "1,"}) {
        SCOPED_TRACE(text);
        std::vector<NodeRange> r;
        std::string why;
        EXPECT_FALSE(parse_ranges(text, r, why));
        EXPECT_FALSE(why.empty());
    }
}

}  // namespace
