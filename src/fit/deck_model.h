// A template deck (or a plain deck) and its parameters as a model of the
// measurements: the engine solves the deck at each vector of values, in
// this process.
//
// Values are in the order of the --param options.  A placeholder's value
// stands in its fields of the template; a scale's value multiplies the
// values its items have in the deck at the starting values.  Where each
// placeholder stands only in conductor, heat load and capacitance fields
// (found by changing it alone and seeing what the deck's lists show, then
// checked by one solve both ways), a solve sets those values on a copy of
// the deck at the start, in double precision; a placeholder anywhere else
// has every deck made from the template's text again.
#pragma once

#include <zef1/engine.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fit/fit.h"
#include "fit/measured.h"
#include "fit/params.h"

namespace zef::fit {

struct Analysis {
    bool transient = false;
    zef1::SteadyOptions steady;
    zef1::TransientOptions transient_options;
};

// Where a temperature is wanted: a node, at a time of a transient.
struct Probe {
    double time = 0.0;
    int node = 0;
};

class DeckModel {
public:
    // A template with {NAME} placeholders, or a deck without any.  Throws
    // zef1::DeckError when the reader rejects it (at the starting values),
    // std::invalid_argument when a scale names an item the deck does not
    // have or a value does not fit its field.
    static DeckModel read_file(const std::string& path, zef1::Limits limits,
                               std::vector<Parameter> params, std::vector<Scale> scales,
                               Analysis a);
    static DeckModel from_text(const std::string& text, const std::string& name,
                               zef1::Limits limits, std::vector<Parameter> params,
                               std::vector<Scale> scales, Analysis a);

    const std::vector<Parameter>& parameters() const { return params_; }
    const std::vector<Scale>& scales() const { return scales_; }
    const Analysis& analysis() const { return analysis_; }
    std::vector<double> start() const;
    // The template's placeholders (none for a plain deck).
    const std::vector<std::string>& placeholders() const { return placeholders_; }
    // The deck's node numbers, in its order.
    const std::vector<int>& nodes() const { return nodes_; }
    // Whether each deck is made from the text (see above).
    bool by_text() const { return by_text_; }

    zef1::Deck deck(const std::vector<double>& values) const;
    // The solve of the deck at values, with the probes' times as output
    // times of a transient.  Throws what the engine throws.
    zef1::Result solve(const std::vector<double>& values, const std::vector<Probe>& probes) const;

    // The temperature at each probe; false with the reason when the deck
    // cannot be made or solved, or the run has no output at a probe's time.
    // Thread-safe.
    bool temperatures(const std::vector<double>& values, const std::vector<Probe>& probes,
                      std::vector<double>& t, std::string& why) const;

    // Whether the derivatives come from the Newton system (a steady state by
    // the Newton solver, each value set in place): see derivatives().
    bool newton_derivatives() const;
    // The temperature at each probe as temperatures() gives it, and where
    // newton_derivatives(), dT/dp from the solution's Newton system
    // (d[k * n + j] for probe k and value j), else (or where a value is not
    // one the system can differentiate) d empty.  One solve.
    bool derivatives(const std::vector<double>& values, const std::vector<Probe>& probes,
                     std::vector<double>& t, std::vector<double>& d, std::string& why) const;

    // The deck's text at values: the template with the placeholders'
    // values, and the scaled values in their fields.  Throws
    // std::runtime_error when a scaled value's field cannot be found.
    std::string fitted_text(const std::vector<double>& values) const;

private:
    DeckModel(std::string text, std::string name, zef1::Limits limits,
              std::vector<Parameter> params, std::vector<Scale> scales, Analysis a);
    // A deck value a parameter sets: factor times the parameter's value.
    struct Target {
        ScaleOf of;
        int item;
        double factor;
    };
    // Probe values from a steady or transient result.
    bool probed(const zef1::Result& r, const std::vector<Probe>& probes, std::vector<double>& t,
                std::string& why) const;
    // The parameters' targets set on d (only the scales' where scales_only).
    void set(zef1::Deck& d, const std::vector<double>& values, bool scales_only = false) const;
    bool is_placeholder(const std::string& name) const;
    std::map<std::string, double> placeholder_values(const std::vector<double>& values) const;
    std::string text_at(const std::vector<double>& values) const;
    void map_placeholders(const zef1::Deck& start);

    std::string text_, name_;
    zef1::Limits limits_;
    std::optional<zef1::Template> template_;
    std::vector<Parameter> params_;
    std::vector<Scale> scales_;
    Analysis analysis_;
    std::vector<std::string> placeholders_;
    std::vector<std::vector<Target>> targets_;  // per parameter
    bool by_text_ = false;
    std::optional<zef1::Deck> start_;  // the deck at the starting values
    std::vector<int> nodes_;
    std::map<int, std::size_t> column_;  // each node number's place in nodes_
};

// The placeholders of a template's text, each once, in order of use.
std::vector<std::string> placeholders_of(const std::string& text);

// The lines of a text (CR LF as LF).
std::vector<std::string> lines_of(const std::string& text);

// The template's text with each value written with as many significant
// digits (up to 9) as its fields take.  Throws std::invalid_argument when
// a value does not fit at all.
std::string fill_template(const zef1::Template& t, const std::map<std::string, double>& values);

// The relative step of the differences.  The classic solvers' temperatures are
// absolute and in single precision (about 3E-5 degrees near room
// temperature), so a step of 1 % moves a node that a 10 % change moves by
// a degree some 600 times its rounding, while the central difference's own
// error, of the order of the step squared, stays near 1E-4 of the slope.
inline constexpr double kDifferenceStep = 1.0E-2;
// The Newton steady state's temperatures are in double precision; the
// values set on the deck are still single (a relative 6E-8), so a step of
// 0.1 % keeps their rounding near 1E-4 of the difference and the formula's
// own error near 1E-6.
inline constexpr double kDoubleDifferenceStep = 1.0E-3;

// The step for a model: the smaller one where its temperatures are double.
double difference_step(const Analysis& a);

// The fit of m to rows: the model's temperatures at the rows' nodes and
// times against the rows' temperatures and sigmas, from the starts and
// within the bounds of m's parameters.  m must outlive the problem.
Problem fit_problem(const DeckModel& m, const std::vector<Measurement>& rows, int threads = 0);

}  // namespace zef::fit
