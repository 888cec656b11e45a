// The cache of parsed formats.
#include "fortio/format.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace zef::fortio {

namespace {

// Looks texts up without making a string of each.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

}  // namespace

namespace detail {

void format_error(std::string_view text, const char* why) {
    throw FormatError("bad format " + std::string(text) + ": " + why);
}

}  // namespace detail

namespace {

const Program& compile_shared(std::string_view text) {
    static std::mutex mu;
    static std::unordered_map<std::string, std::unique_ptr<Program>, TextHash, std::equal_to<>>
        cache;
    std::lock_guard<std::mutex> lock(mu);
    auto it = cache.find(text);
    if (it != cache.end()) return *it->second;
    auto p = std::make_unique<Program>(parse(text));
    const Program& ref = *p;
    cache.emplace(std::string(text), std::move(p));
    return ref;
}

// A format of the code is the same literal at every write: the place of its
// text finds its program in a small table of each thread without hashing
// the text or taking the lock.  The text is still compared, so a format
// built at run time in storage that later holds another text finds its own.
// Programs are never freed, so the table's pointers stay good.
struct Recent {
    const char* at = nullptr;
    const Program* program = nullptr;
};
constexpr std::size_t kRecent = 256;

}  // namespace

const Program& compile(std::string_view text) {
    thread_local Recent recent[kRecent];
    const auto key = reinterpret_cast<std::uintptr_t>(text.data());
    Recent& r = recent[(key * 0x9E3779B97F4A7C15ull) >> 56];
    if (r.at == text.data() && r.program->text == text) return *r.program;
    const Program& p = compile_shared(text);
    r = Recent{text.data(), &p};
    return p;
}

}  // namespace zef::fortio
