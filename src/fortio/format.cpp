// The cache of parsed formats.
#include "fortio/format.h"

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

const Program& compile(std::string_view text) {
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

}  // namespace zef::fortio
