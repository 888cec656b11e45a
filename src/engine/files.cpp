// Result files read back into the arrays of a result.
#include <stdexcept>

#include "export/plotdata.h"
#include "zef1/engine.h"

namespace zef1 {

namespace {

[[noreturn]] void unreadable(const std::string& path, int line, const std::string& why) {
    throw std::runtime_error(path + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " +
                             why);
}

}  // namespace

Result read_plot(const std::string& path) {
    zef::exporter::PlotData p;
    int line = 0;
    std::string why;
    if (!zef::exporter::read_plot(path, p, line, why)) unreadable(path, line, why);
    Result r;
    r.nodes = p.nodes;
    r.times.assign(p.times.begin(), p.times.end());
    // Rows are laid end to end in time order, since Result::temperature finds node i at time k as
    // k * nodes.size() + i.
    for (const std::vector<float>& row : p.temps)
        r.temperatures.insert(r.temperatures.end(), row.begin(), row.end());
    return r;
}

Result read_fin(const std::string& path) {
    zef::exporter::FinData f;
    int line = 0;
    std::string why;
    if (!zef::exporter::read_fin(path, f, line, why)) unreadable(path, line, why);
    Result r;
    r.nodes = f.nodes;
    // The single set of temperatures needs one time, or Result::temperature would refuse index 0.
    r.times.push_back(0.0);
    r.temperatures.assign(f.temps.begin(), f.temps.end());
    return r;
}

}  // namespace zef1
