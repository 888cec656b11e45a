// The extremes of a transient run, sampled after the reader (the initial
// temperatures) and after every step; see extremes.h.
#include "cli/extremes.h"

#include <sstream>

namespace zef::cli {

// Follows the hottest and coldest node of a run, and the highs and lows of a chosen set, as
// running extremes. choose turns ranges of node numbers into model indices and sizes max_ and min_
// to match, so it comes before the first sample. Each sample folds the current temperatures into
// the records, and lines turns the indices back into node numbers for printing.
bool RunExtremes::choose(const model::Model& m, const std::vector<NodeRange>& ranges,
                         int& missing) {
    chosen_.clear();
    std::vector<bool> taken(static_cast<std::size_t>(m.NTOT) + 1, false);
    for (const NodeRange& r : ranges) {
        bool any = false;
        for (int i = 1; i <= m.NTOT; ++i) {
            if (m.NODNUM(i) < r.low || m.NODNUM(i) > r.high) continue;
            any = true;
            // The range already counts as matched here, so with ranges 1-10 and 5-8 the second
            // adds nothing yet does not fail.
            if (taken[static_cast<std::size_t>(i)]) continue;
            taken[static_cast<std::size_t>(i)] = true;
            chosen_.push_back(i);
        }
        if (!any) {
            missing = r.low;
            return false;
        }
    }
    max_.assign(chosen_.size(), Extreme{});
    min_.assign(chosen_.size(), Extreme{});
    return true;
}

void RunExtremes::sample(const model::Model& m) {
    for (int i = 1; i <= m.NTOT; ++i) {
        const float t = m.T(i) + m.TABS;
        // Strict comparisons keep the earliest time, and the lowest index within one sample, when
        // temperatures tie.
        if (!sampled_ || t > hot_.value) hot_ = {t, i, m.TIME};
        if (!sampled_ || t < cold_.value) cold_ = {t, i, m.TIME};
        sampled_ = true;
    }
    for (std::size_t k = 0; k < chosen_.size(); ++k) {
        const float t = m.T(chosen_[k]) + m.TABS;
        // Model indices start at 1, so node 0 marks a record not yet filled.
        if (max_[k].node == 0 || t > max_[k].value) max_[k] = {t, chosen_[k], m.TIME};
        if (min_[k].node == 0 || t < min_[k].value) min_[k] = {t, chosen_[k], m.TIME};
    }
}

std::vector<std::string> RunExtremes::lines(const model::Model& m) const {
    std::vector<std::string> out;
    if (!sampled_) return out;
    std::ostringstream s;
    s << "over the run: hottest node " << m.NODNUM(hot_.node) << " at " << hot_.value << " (time "
      << hot_.time << "), coldest node " << m.NODNUM(cold_.node) << " at " << cold_.value
      << " (time " << cold_.time << ")";
    out.push_back(s.str());
    for (std::size_t k = 0; k < chosen_.size(); ++k) {
        std::ostringstream n;
        n << "node " << m.NODNUM(chosen_[k]) << ": maximum " << max_[k].value << " (time "
          << max_[k].time << "), minimum " << min_[k].value << " (time " << min_[k].time << ")";
        out.push_back(n.str());
    }
    return out;
}

}  // namespace zef::cli
