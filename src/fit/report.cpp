// The fit reports.
#include "fit/report.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace zef::fit {

namespace {

// Writes a finished fit as a text table for reading or as JSON for other programs, both from the
// same FitReport. The small helpers format numbers and strings, and the two writers walk the
// parameters, the correlation matrix and the measurements in that order. Result vectors are
// matched to parameters or measurements by index and may be shorter than these, as their lengths
// are tested before use. A value that is not there becomes "-" or the start value in the text, and
// null in the JSON.
std::string g(double v, int digits = 6) {
    if (std::isnan(v)) return "-";
    char b[40];
    std::snprintf(b, sizeof b, "%.*g", digits, v);
    return b;
}

std::string fixed(double v, int decimals) {
    char b[40];
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    return b;
}

// Right-aligns s in w columns. Longer text is kept whole, so it pushes the rest of its line to the
// right rather than losing characters.
std::string pad(const std::string& s, std::size_t w) {
    return s.size() >= w ? s : std::string(w - s.size(), ' ') + s;
}

std::string left(const std::string& s, std::size_t w) {
    return s.size() >= w ? s : s + std::string(w - s.size(), ' ');
}

std::string json_string(const std::string& s) {
    std::string o = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            o += '\\';
            o += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char b[8];
            std::snprintf(b, sizeof b, "\\u%04x", c);
            o += b;
        } else {
            o += c;
        }
    }
    return o + "\"";
}

// The pointer leads into r.scales, so it is good only as long as r is. Null means the name belongs
// to no scale.
const Scale* scale_of(const FitReport& r, const std::string& name) {
    for (const Scale& s : r.scales)
        if (s.name == name) return &s;
    return nullptr;
}

// The sign carries the side: negative for lower, positive for upper, 0 for neither.
std::string bound_word(int b) {
    return b < 0 ? "lower" : b > 0 ? "upper" : "";
}

}  // namespace

// Failed leaves the switch for the last return, which also gives a value outside the enum a word.
const char* status_word(FitStatus s) {
    switch (s) {
        case FitStatus::Converged: return "converged";
        case FitStatus::NotConverged: return "not converged";
        case FitStatus::Failed: break;
    }
    return "failed";
}

// JSON has no infinity or NaN, so these become null; an open bound is written that way. to_chars
// without a precision gives the shortest digits that read back to the same double, and ignores the
// locale. It writes no terminating zero, hence the length taken from res.ptr.
std::string json_number(double v) {
    if (!std::isfinite(v)) return "null";
    char b[32];
    const auto res = std::to_chars(b, b + sizeof b, v);
    return std::string(b, res.ptr);
}

void write_fit_text(std::ostream& out, const FitReport& r) {
    const FitResult& f = r.result;
    out << "zef1 fit of " << r.template_file << " to " << r.measured_file << "\n";
    out << "Analysis: " << r.analysis << "; " << r.measurements.size() << " measurements, "
        << r.params.size() << " values" << (r.loss.empty() ? "" : "; loss " + r.loss) << "\n";
    out << "Result: " << status_word(f.status) << " (" << f.message << ")\n";
    out << "Iterations " << f.iterations << ", model evaluations " << f.evaluations << ", time "
        << fixed(f.seconds, 3) << " s\n";
    out << "Derivatives: " << f.derivatives << "\n\n";

    out << "Values (standard errors from the covariance scaled by the residual variance "
        << g(f.residual_variance, 4) << ", " << f.degrees_of_freedom << " degrees of freedom)\n";
    out << left("  name", 14) << pad("start", 14) << pad("fitted", 14) << pad("std error", 12)
        << pad("rel", 8) << "  bounds\n";
    for (std::size_t j = 0; j < r.params.size(); ++j) {
        const Parameter& p = r.params[j];
        // A fit that ended without values shows the start again in the fitted column, and the NaN
        // error below prints as "-".
        const double v = j < f.values.size() ? f.values[j] : p.start;
        const double e = j < f.errors.size() ? f.errors[j] : std::nan("");
        std::string bounds;
        // An open side is left blank: a lower bound of 0 alone prints as "[0, ]". With both sides
        // open nothing is printed.
        if (std::isfinite(p.low) || std::isfinite(p.high))
            bounds = "[" + (std::isfinite(p.low) ? g(p.low) : "") + ", " +
                     (std::isfinite(p.high) ? g(p.high) : "") + "]";
        if (j < f.at_bound.size() && f.at_bound[j] != 0)
            bounds += " on the " + bound_word(f.at_bound[j]) + " bound";
        const Scale* s = scale_of(r, p.name);
        if (s) bounds += (bounds.empty() ? "" : "; ") + std::string("scale of ") + scale_text(*s);
        // The rel column is the error as a percentage of the size of the value: an error of 0.05
        // on -2 gives 2.50%. A value of 0 has no such ratio and gets "-".
        out << "  " << left(p.name, 12) << pad(g(p.start, 8), 14) << pad(g(v, 8), 14)
            << pad(g(e, 4), 12)
            << pad(std::isnan(e) || v == 0 ? "-" : fixed(100 * e / std::fabs(v), 2) + "%", 8)
            << "  " << bounds << "\n";
    }

    const std::size_t n = r.params.size();
    // The matrix is stored row by row, entry (a, b) at a * n + b. The size test keeps that index
    // in range when there is no matrix, and a single parameter has no correlation worth a table.
    if (f.correlation.size() == n * n && n > 1) {
        out << "\nCorrelation\n" << left("", 14);
        // Names are cut to 9 characters so that the columns of 10 keep a blank between them.
        for (const Parameter& p : r.params) out << pad(p.name.substr(0, 9), 10);
        out << "\n";
        for (std::size_t a = 0; a < n; ++a) {
            out << "  " << left(r.params[a].name, 12);
            for (std::size_t b = 0; b < n; ++b) {
                const double c = f.correlation[a * n + b];
                out << pad(std::isnan(c) ? "-" : fixed(c, 4), 10);
            }
            out << "\n";
        }
    }

    out << "\nSensors (residual = model - measured)\n";
    out << (r.transient ? pad("time", 12) : "") << pad("node", 7) << pad("measured", 12)
        << pad("sigma", 10) << pad("before", 12) << pad("after", 12) << "\n";
    for (std::size_t k = 0; k < r.measurements.size(); ++k) {
        // before and after hold model temperatures, not residuals, so the measured value is
        // subtracted here: a model at 301.5 against 300 measured prints 1.5000.
        const Measurement& m = r.measurements[k];
        out << (r.transient ? pad(g(m.time), 12) : "") << pad(std::to_string(m.node), 7)
            << pad(g(m.temperature, 7), 12) << pad(g(m.sigma, 4), 10)
            << pad(k < f.before.size() ? fixed(f.before[k] - m.temperature, 4) : "-", 12)
            << pad(k < f.after.size() ? fixed(f.after[k] - m.temperature, 4) : "-", 12) << "\n";
    }
    // The padding puts the figures under before and after. The columns to their left take 7 + 12 +
    // 10 = 29 characters, or 41 with time; less the 3 of "RMS" that leaves 26 or 38. Change these
    // numbers together with the column widths above.
    out << "RMS" << pad("", r.transient ? 38 : 26) << pad(g(f.rms_before, 5), 12)
        << pad(f.after.empty() ? "-" : g(f.rms_after, 5), 12) << "\n";
    if (!f.warnings.empty()) {
        out << "\n";
        for (const std::string& w : f.warnings) out << "Warning: " << w << "\n";
    }
}

void write_fit_json(std::ostream& out, const FitReport& r) {
    const FitResult& f = r.result;
    const std::size_t n = r.params.size();
    // Gives null past the end of v, so the keys stay the same whether or not the fit produced the
    // vector.
    auto at = [](const std::vector<double>& v, std::size_t k) {
        return k < v.size() ? json_number(v[k]) : std::string("null");
    };
    auto residual = [](const std::vector<double>& v, std::size_t k, double measured) {
        return k < v.size() ? json_number(v[k] - measured) : std::string("null");
    };
    // rms_after is null when there are no fitted temperatures, whatever number the field holds,
    // just as the text report prints "-" for it.
    out << "{\n  \"template\": " << json_string(r.template_file)
        << ",\n  \"measured\": " << json_string(r.measured_file)
        << ",\n  \"analysis\": " << json_string(r.analysis)
        << ",\n  \"loss\": " << (r.loss.empty() ? "null" : json_string(r.loss))
        << ",\n  \"status\": " << json_string(status_word(f.status))
        << ",\n  \"message\": " << json_string(f.message) << ",\n  \"iterations\": " << f.iterations
        << ",\n  \"evaluations\": " << f.evaluations
        << ",\n  \"derivatives\": " << json_string(f.derivatives)
        << ",\n  \"seconds\": " << json_number(f.seconds)
        << ",\n  \"residual_variance\": " << json_number(f.residual_variance)
        << ",\n  \"degrees_of_freedom\": " << f.degrees_of_freedom
        << ",\n  \"rms_before\": " << json_number(f.rms_before)
        << ",\n  \"rms_after\": " << (f.after.empty() ? "null" : json_number(f.rms_after))
        << ",\n  \"singular\": " << (f.singular ? "true" : "false") << ",\n  \"parameters\": [";
    // The comma goes in front of all entries but the first, so none trails after the last one,
    // which JSON forbids. The other lists here do the same.
    for (std::size_t j = 0; j < n; ++j) {
        const Parameter& p = r.params[j];
        const Scale* s = scale_of(r, p.name);
        const int b = j < f.at_bound.size() ? f.at_bound[j] : 0;
        out << (j ? "," : "") << "\n    {\"name\": " << json_string(p.name)
            << ", \"scale_of\": " << (s ? json_string(scale_text(*s)) : "null")
            << ", \"start\": " << json_number(p.start) << ", \"value\": " << at(f.values, j)
            << ", \"std_error\": " << at(f.errors, j) << ", \"low\": " << json_number(p.low)
            << ", \"high\": " << json_number(p.high)
            << ", \"at_bound\": " << (b ? json_string(bound_word(b)) : "null") << "}";
    }
    out << "\n  ],\n  \"correlation\": [";
    // Unlike the text table, this is written for one parameter too, and a missing matrix comes out
    // as n rows of nulls, not as an empty list.
    for (std::size_t a = 0; a < n; ++a) {
        out << (a ? "," : "") << "\n    [";
        for (std::size_t c = 0; c < n; ++c) out << (c ? ", " : "") << at(f.correlation, a * n + c);
        out << "]";
    }
    out << "\n  ],\n  \"sensors\": [";
    for (std::size_t k = 0; k < r.measurements.size(); ++k) {
        const Measurement& m = r.measurements[k];
        out << (k ? "," : "") << "\n    {";
        // A steady table has no times, so the key is left out rather than written as 0.
        if (r.transient) out << "\"time\": " << json_number(m.time) << ", ";
        out << "\"node\": " << m.node << ", \"measured\": " << json_number(m.temperature)
            << ", \"sigma\": " << json_number(m.sigma) << ", \"line\": " << m.line
            << ", \"model_before\": " << at(f.before, k) << ", \"model_after\": " << at(f.after, k)
            << ", \"residual_before\": " << residual(f.before, k, m.temperature)
            << ", \"residual_after\": " << residual(f.after, k, m.temperature) << "}";
    }
    out << "\n  ],\n  \"warnings\": [";
    for (std::size_t w = 0; w < f.warnings.size(); ++w)
        out << (w ? ", " : "") << json_string(f.warnings[w]);
    out << "]\n}\n";
}

}  // namespace zef::fit
