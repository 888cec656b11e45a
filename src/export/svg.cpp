/*
 * Draws the chart in one forward pass over the stream. The chosen columns are first scanned for
 * their extent in time and temperature, the ticks are derived from that, and two mappings from
 * data to pixels are fixed; then grid, frame, labels, curves and legend are written, later
 * elements painting over earlier ones. Scan and drawing both convert to Celsius, and they must
 * agree or the curves leave their axes. The column numbers index p.nodes and each block of p.temps
 * directly, so they must be in range.
 */
#include "export/svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "console/console.h"

namespace zef::exporter {

namespace {

// Okabe and Ito's palette.
const char* const kPalette[] = {"#0072B2", "#E69F00", "#009E73", "#D55E00",
                                "#CC79A7", "#56B4E9", "#F0E442", "#000000"};
// Curve k takes entry (k / 8) % 4, so curve 9 has the second colour with the second dash, and the
// pairs first repeat at k = 32.
const char* const kDashes[] = {"", "8 4", "2 3", "10 3 2 3"};

// The cast in the control character test matters: where char is signed, the bytes of a multi-byte
// UTF-8 character are negative and would be dropped. Line feeds and carriage returns are dropped
// too.
std::string xml(const std::string& s) {
    std::string o;
    for (char c : console::utf8_or_cp437(s)) {
        switch (c) {
            case '&': o += "&amp;"; break;
            case '<': o += "&lt;"; break;
            case '>': o += "&gt;"; break;
            case '"': o += "&quot;"; break;
            default:
                // Control characters have no place in XML 1.0.
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') o += c;
        }
    }
    return o;
}

std::string num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

std::string tick_label(double v, double step) {
    char b[32];
    // A tick computed as lo + k * step can miss zero by a rounding error, which would otherwise be
    // printed in exponent form.
    if (std::fabs(v) < step * 1e-6) v = 0.0;
    // Enough decimals to tell neighbouring ticks apart: step 0.5 gives one, step 0.02 gives two.
    // The 1e-9 keeps an exact power of ten from being rounded up to one decimal more.
    const int decimals = step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    if (std::fabs(v) >= 1e6 || (std::fabs(v) < 1e-3 && v != 0.0))
        std::snprintf(b, sizeof b, "%.3g", v);
    else
        std::snprintf(b, sizeof b, "%.*f", decimals, v);
    return b;
}

}  // namespace

std::vector<double> nice_ticks(double& lo, double& hi, int target) {
    // Equal bounds would make the step zero, so they are spread first: 200 becomes 190 to 210, and
    // 0 becomes -1 to 1.
    if (!(hi > lo)) {
        const double pad = lo == 0.0 ? 1.0 : std::fabs(lo) * 0.05;
        lo -= pad;
        hi += pad;
    }
    // For 0 to 70 with target 6, raw is 11.67 and mag is 10; 10 is too small, so the step is 20
    // and the ticks run from 0 to 80.
    const double raw = (hi - lo) / std::max(1, target);
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    double step = mag;
    for (double f : {1.0, 2.0, 5.0, 10.0}) {
        step = f * mag;
        if (step >= raw) break;
    }
    // The 1e-9 keeps a bound that already lies on a multiple of the step from being pushed out one
    // step further by rounding.
    lo = std::floor(lo / step + 1e-9) * step;
    hi = std::ceil(hi / step - 1e-9) * step;
    std::vector<double> ticks;
    const int n = static_cast<int>(std::lround((hi - lo) / step));
    // Each tick is computed from lo rather than from the one before, so rounding errors do not add
    // up.
    for (int k = 0; k <= n; ++k) ticks.push_back(lo + k * step);
    return ticks;
}

void write_svg(std::ostream& out, const PlotData& p, const std::vector<int>& columns, bool celsius,
               const std::string& title) {
    SvgWords words;
    words.title = title;
    write_svg(out, p, columns, celsius, words);
}

void write_svg(std::ostream& out, const PlotData& p, const std::vector<int>& columns, bool celsius,
               const SvgWords& words) {
    using L = SvgLayout;
    const std::string& title = words.title;
    // These spans stand when there is no point to plot, so the mappings below still have something
    // to divide by.
    double t0 = 0, t1 = 1, y0 = 0, y1 = 1;
    bool any = false;
    for (std::size_t b = 0; b < p.times.size(); ++b) {
        for (int c : columns) {
            const float raw = p.temps[b][static_cast<std::size_t>(c)];
            const double v = celsius ? to_celsius(raw) : raw;
            if (!any) {
                y0 = y1 = v;
                t0 = t1 = p.times[b];
                any = true;
            }
            y0 = std::min(y0, v);
            y1 = std::max(y1, v);
            t0 = std::min<double>(t0, p.times[b]);
            t1 = std::max<double>(t1, p.times[b]);
        }
    }
    // A little room above and below, so a node held at the highest or the
    // lowest temperature is not drawn on the frame.
    const double pad = 0.03 * (y1 - y0);
    y0 -= pad;
    y1 += pad;
    // The ticks of the time axis within the data's span, which the axis keeps.
    double tick0 = t0, tick1 = t1;
    // nice_ticks widens its arguments, so it gets copies and t0 and t1 keep the data's span.
    std::vector<double> xt = nice_ticks(tick0, tick1, 8);
    // Taken before the erase below, which may leave fewer than two ticks.
    const double xstep = xt.size() > 1 ? xt[1] - xt[0] : 1.0;
    // Times 0 to 47 give ticks 0 to 50 by tens, of which 50 is dropped here; eps spares an end
    // tick that is off only by rounding. A single plot time has no span, so it takes the widened
    // one, without which X would divide by zero.
    if (t1 > t0) {
        const double eps = (t1 - t0) * 1e-9;
        xt.erase(std::remove_if(xt.begin(), xt.end(),
                                [&](double t) { return t < t0 - eps || t > t1 + eps; }),
                 xt.end());
    } else {
        t0 = tick0;
        t1 = tick1;
    }
    // Unlike the time axis, this one keeps the widening, so y0 and y1 must be final before Y is
    // used.
    const std::vector<double> yt = nice_ticks(y0, y1, 6);
    const double ystep = yt.size() > 1 ? yt[1] - yt[0] : 1.0;
    auto X = [&](double t) { return L::left + (t - t0) / (t1 - t0) * (L::right - L::left); };
    // SVG's y grows downwards, hence the subtraction: y0 lands on the bottom edge and y1 on the
    // top.
    auto Y = [&](double v) { return L::bottom - (v - y0) / (y1 - y0) * (L::bottom - L::top); };
    auto label = [&](int node) {
        const auto it = words.names.find(node);
        return it == words.names.end() || it->second.empty()
                   ? "node " + std::to_string(node)
                   : std::to_string(node) + " " + it->second;
    };

    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << L::width << "\" height=\""
        << L::height << "\" viewBox=\"0 0 " << L::width << ' ' << L::height
        << "\" font-family=\"Helvetica, Arial, sans-serif\" font-size=\"13\">\n"
        << "<title>" << xml(title) << "</title>\n"
        << "<defs><clipPath id=\"plot-area\"><rect x=\"" << L::left << "\" y=\"" << L::top
        << "\" width=\"" << L::right - L::left << "\" height=\"" << L::bottom - L::top
        << "\"/></clipPath></defs>\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n"
        << "<text x=\"" << (L::left + L::right) / 2
        << "\" y=\"28\" text-anchor=\"middle\" font-size=\"16\">" << xml(title) << "</text>\n";
    out << "<g stroke=\"#dddddd\" stroke-width=\"1\">\n";
    for (double t : xt)
        out << "<line x1=\"" << num(X(t)) << "\" y1=\"" << L::top << "\" x2=\"" << num(X(t))
            << "\" y2=\"" << L::bottom << "\"/>\n";
    for (double v : yt)
        out << "<line x1=\"" << L::left << "\" y1=\"" << num(Y(v)) << "\" x2=\"" << L::right
            << "\" y2=\"" << num(Y(v)) << "\"/>\n";
    out << "</g>\n<rect x=\"" << L::left << "\" y=\"" << L::top << "\" width=\""
        << L::right - L::left << "\" height=\"" << L::bottom - L::top
        << "\" fill=\"none\" stroke=\"#333333\"/>\n";
    out << "<g fill=\"#333333\">\n";
    for (double t : xt)
        out << "<text x=\"" << num(X(t)) << "\" y=\"" << L::bottom + 18
            << "\" text-anchor=\"middle\">" << tick_label(t, xstep) << "</text>\n";
    for (double v : yt)
        out << "<text x=\"" << L::left - 8 << "\" y=\"" << num(Y(v) + 4)
            << "\" text-anchor=\"end\">" << tick_label(v, ystep) << "</text>\n";
    // The degree sign is given as its UTF-8 bytes, in a literal of its own because a hex escape
    // would swallow the C after it as another digit.
    out << "<text x=\"" << (L::left + L::right) / 2 << "\" y=\"" << L::bottom + 44
        << "\" text-anchor=\"middle\">Time ("
        << (words.time_unit.empty() ? "deck time units" : xml(words.time_unit)) << ")</text>\n"
        << "<text transform=\"translate(22 " << (L::top + L::bottom) / 2
        << ") rotate(-90)\" text-anchor=\"middle\">Temperature ("
        << (!words.temperature_unit.empty() ? xml(words.temperature_unit)
            : celsius                       ? "\xC2\xB0"
                                              "C"
                                            : "deck scale")
        << ")</text>\n</g>\n";

    out << "<g clip-path=\"url(#plot-area)\" fill=\"none\" stroke-width=\"2\" "
           "stroke-linejoin=\"round\">\n";
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const std::size_t c = static_cast<std::size_t>(columns[k]);
        out << "<path stroke=\"" << kPalette[k % 8] << '"';
        if (*kDashes[(k / 8) % 4] != '\0')
            out << " stroke-dasharray=\"" << kDashes[(k / 8) % 4] << '"';
        out << " d=\"";
        for (std::size_t b = 0; b < p.times.size(); ++b) {
            const float raw = p.temps[b][c];
            const double v = celsius ? to_celsius(raw) : raw;
            // Times 0, 5, 10, 0, 5 give M L L M L: two separate strokes in one path. An equal time
            // also starts a new stroke.
            const bool restart = b == 0 || !(p.times[b] > p.times[b - 1]);
            out << (restart ? (b == 0 ? "M" : " M") : " L") << num(X(p.times[b])) << ' '
                << num(Y(v));
        }
        out << "\"><title>" << xml(label(p.nodes[c])) << "</title></path>\n";
    }
    out << "</g>\n<g>\n";
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const int y = L::top + 8 + static_cast<int>(k) * 18;
        // Entries start at y 58 and stand 18 pixels apart, so 26 fit. Curves beyond that are still
        // drawn and keep the title inside their path.
        if (y > L::height - 10) break;
        out << "<line x1=\"" << L::legend_left << "\" y1=\"" << y << "\" x2=\""
            << L::legend_left + 28 << "\" y2=\"" << y << "\" stroke=\"" << kPalette[k % 8]
            << "\" stroke-width=\"2\"";
        if (*kDashes[(k / 8) % 4] != '\0')
            out << " stroke-dasharray=\"" << kDashes[(k / 8) % 4] << '"';
        out << "/><text x=\"" << L::legend_left + 36 << "\" y=\"" << y + 4 << "\">"
            << xml(label(p.nodes[static_cast<std::size_t>(columns[k])])) << "</text>\n";
    }
    out << "</g>\n</svg>\n";
}

}  // namespace zef::exporter
