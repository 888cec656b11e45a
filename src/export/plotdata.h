// Result files read for export: the plot file of a transient run and the
// final temperatures file of any run.
//
// The plot file: the count of title lines, the title lines, the node count
// (2X,I10) and then one block per plot time, the time (2X,F9.3) and the node
// numbers with their temperatures five pairs a line.  A time that is not
// later than the one before starts a new orbit.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace zef::exporter {

struct PlotData {
    std::string title;
    std::vector<int> nodes;                 // in file order
    std::vector<float> times;               // one per block
    std::vector<std::vector<float>> temps;  // temps[block][column]
};

// Reads a plot file; false with the failing line number (1-based, 0 when
// the file cannot be opened) and the reason.
bool read_plot(const std::string& path, PlotData& p, int& line, std::string& why);

struct FinData {
    std::vector<int> nodes;
    std::vector<float> temps;
};

bool read_fin(const std::string& path, FinData& f, int& line, std::string& why);

// The node names of a deck's node block (columns 26-73 of each node
// record, trimmed), by node number without sign: the title and comment
// records up to the first end-of-block record, the two control records and
// their end-of-block record, then the node records up to theirs.  Empty
// when the deck cannot be read that far.
std::map<int, std::string> deck_node_names(const std::string& path);

// The columns of p chosen by node ranges, each range adding the columns of
// its nodes in file order, as the dialogues choose them.
struct Range {
    int low = 0;
    int high = 0;
};
std::vector<int> choose_columns(const std::vector<int>& nodes, const std::vector<Range>& ranges);

// (t - 32) / 1.8 in single precision.
inline float to_celsius(float t) {
    return (t - 32.0f) / 1.8f;
}

}  // namespace zef::exporter
