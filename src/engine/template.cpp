// Template decks of parameter studies, in memory.
//
// A template's placeholders are laid over the fields the deck reader reads:
// the template is read with them blank, every read watched for the fields
// it takes, and each placeholder must lie inside one number field that
// holds nothing else.  A deck is the template with each value written into
// its field; the deck reader then reads it as any other.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "engine/run.h"
#include "engine/script.h"
#include "export/sweep.h"
#include "input/inputt.h"

namespace zef1 {

namespace ex = zef::exporter;

namespace {

// Every field each read of the deck reader took, by deck line.
class FieldWatch : public zef::DeckWatch {
public:
    // Fields are filed under the deck line they stand on: f.record counts from the first record of
    // this read, and record_ is where that read began. With record_ at 4, a field with record 1
    // goes to by_line[5].
    void read(std::string_view format, std::size_t items,
              const zef::fortio::ReadStatus& status) override {
        int records = 1;
        for (const ex::DeckField& f : ex::fields_of_read(format, items, records))
            by_line[record_ + f.record].push_back(f);
        // Fields are kept even for a read that failed, but only a successful read moves the
        // position on.
        if (status.ok()) record_ += records;
    }
    void listed(const std::vector<std::string>&) override {}

    std::map<int, std::vector<ex::DeckField>> by_line;

private:
    // Zero-based, like the placeholders' line numbers that from_text looks up in by_line; the two
    // must keep the same base.
    int record_ = 0;
};

std::string text_of(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + '\n';
    return s;
}

// Runs the real deck reader over the text with scripted answers and in-memory files, so that watch
// sees its reads. The names answered at the prompts must match the entries put into files.
void watch_read(const std::string& text, FieldWatch& watch) {
    zef::engine::ScriptedTerminal t;
    t.answer("root-name of the INPUT file", "TEMPLATE");
    t.answer("initial temperature FILENAME", "INIT.TMP");
    zef::fortio::MemoryFiles files;
    files.files["TEMPLATE.INP"] = text;
    files.files["INIT.TMP"] = "";
    files.keep = false;
    std::istringstream in;
    std::ostringstream out, stops;
    zef::Zef z(in, out, stops, t, files);
    z.m.ITYPE = 1;
    z.deck_watch = &watch;
    try {
        zef::input::INPUTT(z, zef::input::kVersion);
    } catch (const std::exception&) {
        // The fields read up to the stop are known; a placeholder after it is reported.
    }
    z.deck_watch = nullptr;
    z.units.discard_all();
}

// Gives nine significant digits in the stream's default notation: 0.1234567891 becomes
// 0.123456789, and 1234567890 becomes 1.23456789e+09. Infinities and NaN throw before any text is
// made.
std::string number_text(double v) {
    if (!std::isfinite(v)) throw std::invalid_argument("a value is not a finite number");
    std::ostringstream s;
    s.precision(9);
    s << v;
    return s.str();
}

}  // namespace

struct Template::Impl {
    std::string name;
    Limits limits = Limits::Classic;
    std::vector<std::string> lines;
    // One slot for each placeholder occurrence, in the order found; text() builds its list of
    // texts in this same order. A name used twice has two slots but one entry in names.
    std::vector<ex::Slot> slots;
    std::vector<std::string> names;
};

Template::Template(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Copies the whole Impl, so the two templates share nothing. The source must still hold one, which
// a moved-from template does not.
Template::Template(const Template& o) : impl_(std::make_unique<Impl>(*o.impl_)) {}
Template& Template::operator=(const Template& o) {
    // The copy is complete before the old Impl is released, so a throw while copying leaves this
    // template as it was.
    if (this != &o) impl_ = std::make_unique<Impl>(*o.impl_);
    return *this;
}
Template::Template(Template&&) noexcept = default;
Template& Template::operator=(Template&&) noexcept = default;
Template::~Template() = default;

// Every placeholder is checked before anything is thrown, so a DeckError lists all the misplaced
// ones together.
Template Template::from_text(const std::string& text, const std::string& name, Limits limits) {
    auto impl = std::make_unique<Impl>();
    impl->name = name;
    impl->limits = limits;
    impl->lines = zef::engine::lines_of_text(text);
    const std::vector<ex::Placeholder> ps = ex::find_placeholders(impl->lines);
    if (ps.empty())
        throw DeckError(
            name + ": the template has no {NAME} placeholder",
            {Diagnostic{name, 0, 0, 0, Severity::Error, "the template has no {NAME} placeholder"}});
    FieldWatch watch;
    // Blanking must keep the columns, since the fields seen in this read are compared with
    // placeholder positions from the original lines.
    watch_read(text_of(ex::blank_placeholders(impl->lines, ps)), watch);
    std::vector<Diagnostic> bad;
    for (const ex::Placeholder& p : ps) {
        std::ostringstream what;
        what << '{' << p.name << "} in columns " << p.column + 1 << '-' << p.column + p.length;
        const ex::DeckField* under = nullptr;
        // Both ranges are half-open and zero-based. A field at column 10 of width 10 ends at 20: a
        // placeholder at column 12 of length 8 just fits, one of length 9 does not.
        if (const auto fields = watch.by_line.find(p.line); fields != watch.by_line.end())
            for (const ex::DeckField& f : fields->second)
                if (p.column >= f.column && p.column + p.length <= f.column + f.width) under = &f;
        if (under == nullptr) {
            what << " is not inside one field of a record the deck reader reads";
        } else if (under->op == zef::fortio::Op::A) {
            what << " is in a text field (" << ex::descriptor(*under)
                 << "); placeholders stand in number fields";
        } else {
            std::string field = impl->lines[static_cast<std::size_t>(p.line)];
            // Pads a line that ends before the field does, so that the substr and replace below
            // stay in range; it also cuts off what follows the field.
            field.resize(static_cast<std::size_t>(under->column + under->width), ' ');
            field = field.substr(static_cast<std::size_t>(under->column));
            field.replace(static_cast<std::size_t>(p.column - under->column),
                          static_cast<std::size_t>(p.length), static_cast<std::size_t>(p.length),
                          ' ');
            // Only blanks may remain once the placeholder is blanked out. "1.{K}" leaves "1." and
            // is refused, as are two placeholders in one field, each being left over in the
            // other's check.
            if (field.find_first_not_of(' ') == std::string::npos) {
                impl->slots.push_back(ex::Slot{p, *under});
                if (std::find(impl->names.begin(), impl->names.end(), p.name) == impl->names.end())
                    impl->names.push_back(p.name);
                continue;
            }
            what << ": its field (columns " << under->column + 1 << '-'
                 << under->column + under->width << ", " << ex::descriptor(*under)
                 << ") holds more than the placeholder";
        }
        bad.push_back(Diagnostic{name, p.line + 1, p.column + 1, p.column + p.length,
                                 Severity::Error, what.str()});
    }
    if (!bad.empty()) {
        // The summary is copied out first because bad is moved into the exception.
        const std::string what = name + ": " + bad.front().message;
        throw DeckError(what, std::move(bad));
    }
    return Template(std::move(impl));
}

Template Template::read_file(const std::string& path, Limits limits) {
    std::string text;
    const int rc = zef::fortio::read_text_file(path, text);
    if (rc != 0)
        throw DeckError(path + ": the template cannot be opened (" + std::strerror(rc) + ")", {});
    return from_text(text, path, limits);
}

std::vector<std::string> Template::names() const {
    return impl_->names;
}

// Unknown names are refused before missing ones are looked for. A repeated name is formatted anew
// for each slot, as its fields may differ in width or format.
std::string Template::text(const std::map<std::string, std::string>& values) const {
    for (const auto& [name, value] : values)
        if (std::find(impl_->names.begin(), impl_->names.end(), name) == impl_->names.end())
            throw std::invalid_argument("the template has no placeholder {" + name + "}");
    std::vector<std::string> texts;
    for (const ex::Slot& s : impl_->slots) {
        const auto it = values.find(s.at.name);
        if (it == values.end())
            throw std::invalid_argument("no value given for {" + s.at.name + "}");
        std::string text, why;
        if (!ex::field_text(it->second, s.field, text, why))
            throw std::invalid_argument("{" + s.at.name + "} = " + it->second + ": " + why);
        texts.push_back(text);
    }
    return text_of(ex::fill_template(impl_->lines, impl_->slots, texts));
}

std::string Template::text(const std::map<std::string, double>& values) const {
    std::map<std::string, std::string> texts;
    for (const auto& [name, value] : values) texts[name] = number_text(value);
    return text(texts);
}

Deck Template::deck(const std::map<std::string, double>& values) const {
    // With no slash, find_last_of gives npos, and adding 1 wraps to 0, so the whole name is kept.
    // "runs/case.v2.inp" becomes "case.v2.inp", then "case", cut at the first dot.
    std::string root = impl_->name.substr(impl_->name.find_last_of('/') + 1);
    root = root.substr(0, root.find('.'));
    // Reached by a name such as ".inp" or one ending in a slash.
    if (root.empty()) root = "CASE";
    return Deck::from_text(text(values), root, impl_->limits);
}

}  // namespace zef1
