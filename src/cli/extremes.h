// What a transient run went through, step by step: the hottest and the
// coldest temperature of any node with its node and time, and each chosen
// node's maximum and minimum with their times.  Temperatures are on the
// user's scale (T + TABS), times are the absolute problem time.
#pragma once

#include <string>
#include <vector>

#include "cli/ranges.h"
#include "model/model.h"

namespace zef::cli {

class RunExtremes {
public:
    // The chosen nodes, by ranges of node numbers: the nodes of the model in
    // range order, each once.  False, with the range's lowest number in
    // missing, when a range holds no node of the model.
    bool choose(const model::Model& m, const std::vector<NodeRange>& ranges, int& missing);
    // The temperatures as they stand at the model's TIME.
    void sample(const model::Model& m);
    // One line of the whole run's hottest and coldest, then a line per
    // chosen node; empty before the first sample.
    std::vector<std::string> lines(const model::Model& m) const;

private:
    struct Extreme {
        float value = 0.0f;
        int node = 0;  // index
        float time = 0.0f;
    };
    bool sampled_ = false;
    Extreme hot_, cold_;
    std::vector<int> chosen_;  // indices
    std::vector<Extreme> max_, min_;
};

}  // namespace zef::cli
