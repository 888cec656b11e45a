// The engine's entry points; the pieces they use are in the files beside.
#include "zef1/engine.h"

namespace zef1 {

namespace {
[[noreturn]] void not_built() {
    throw std::logic_error("zef1 engine: not built yet");
}
}  // namespace

struct Deck::Impl {};
struct Template::Impl {};

double Result::temperature(int, std::size_t) const {
    not_built();
}
void Result::write(const std::string&, const std::string&) const {
    not_built();
}

Deck::Deck(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Deck::Deck(const Deck& o) : impl_(std::make_unique<Impl>(*o.impl_)) {}
Deck& Deck::operator=(const Deck& o) {
    if (this != &o) impl_ = std::make_unique<Impl>(*o.impl_);
    return *this;
}
Deck::Deck(Deck&&) noexcept = default;
Deck& Deck::operator=(Deck&&) noexcept = default;
Deck::~Deck() = default;

Deck Deck::read_file(const std::string&, Limits, const std::string&) {
    not_built();
}
Deck Deck::from_text(const std::string&, const std::string&, Limits, const std::string&) {
    not_built();
}
std::string Deck::name() const {
    not_built();
}
std::vector<Node> Deck::nodes() const {
    not_built();
}
std::vector<Conductor> Deck::conductors() const {
    not_built();
}
std::vector<HeatLoad> Deck::heat_loads() const {
    not_built();
}
void Deck::set_conductor(int, double) {
    not_built();
}
void Deck::set_capacitance(int, double) {
    not_built();
}
void Deck::set_heat_load(int, double) {
    not_built();
}
Result Deck::steady(const SteadyOptions&, Control*) const {
    not_built();
}
Result Deck::transient(const TransientOptions&, Control*) const {
    not_built();
}

Template::Template(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Template::Template(const Template& o) : impl_(std::make_unique<Impl>(*o.impl_)) {}
Template& Template::operator=(const Template& o) {
    if (this != &o) impl_ = std::make_unique<Impl>(*o.impl_);
    return *this;
}
Template::Template(Template&&) noexcept = default;
Template& Template::operator=(Template&&) noexcept = default;
Template::~Template() = default;

Template Template::read_file(const std::string&, Limits) {
    not_built();
}
Template Template::from_text(const std::string&, const std::string&, Limits) {
    not_built();
}
std::vector<std::string> Template::names() const {
    not_built();
}
std::string Template::text(const std::map<std::string, std::string>&) const {
    not_built();
}
std::string Template::text(const std::map<std::string, double>&) const {
    not_built();
}
Deck Template::deck(const std::map<std::string, double>&) const {
    not_built();
}

Result read_plot(const std::string&) {
    not_built();
}
Result read_fin(const std::string&) {
    not_built();
}

}  // namespace zef1
