// Console output translation and answer reading.
#include "console/console.h"

#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>

namespace zef::console {

namespace {

// Code page 437, bytes 128 to 255.
const char* const kUpper[128] = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç",
    "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù",
    "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º",
    "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖",
    "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟",
    "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫",
    "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ",
    "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈",
    "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0",
};

}  // namespace

Charset charset_from_environment() {
    const char* v = std::getenv("ZEF_CHARSET");
    if (v != nullptr && (std::strcmp(v, "cp437") == 0 || std::strcmp(v, "CP437") == 0)) return Charset::Cp437;
    return Charset::Utf8;
}

std::string cp437_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 128)
            out += c;
        else
            out += kUpper[b - 128];
    }
    return out;
}

void Console::put(std::string_view bytes) {
    if (cs_ == Charset::Cp437)
        out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    else
        out_ << cp437_to_utf8(bytes);
}

std::optional<std::string> Console::get_line() {
    out_.flush();
    std::string line;
    if (!std::getline(in_, line)) {
        if (line.empty()) return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace zef::console
