// Node ranges of the command line: "1-10,20,30-35", each a pair of lowest
// and highest node number taken in the order given, as the dialogues' node
// pairs are.
#pragma once

#include <string>
#include <vector>

namespace zef::cli {

struct NodeRange {
    int low = 0;
    int high = 0;
};

// Parses text; on a fault returns false with the reason in why.  Node
// numbers are 1 to 99999 (five digits, as the dialogues read them).
bool parse_ranges(const std::string& text, std::vector<NodeRange>& ranges, std::string& why);

}  // namespace zef::cli
