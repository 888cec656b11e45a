// Console output translation and answer reading.
#include "console/console.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>

namespace zef::console {

namespace {

// Code page 437, bytes 128 to 255.
const char* const kUpper[128] = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0",
};

}  // namespace

// Only the two exact spellings select code page 437. An unset variable or another spelling, such
// as "Cp437", gives UTF-8.
Charset charset_from_environment() {
    const char* v = std::getenv("ZEF_CHARSET");
    if (v != nullptr && (std::strcmp(v, "cp437") == 0 || std::strcmp(v, "CP437") == 0))
        return Charset::Cp437;
    return Charset::Utf8;
}

std::string cp437_to_utf8(std::string_view bytes) {
    std::string out;
    append_cp437_as_utf8(out, bytes);
    return out;
}

void append_cp437_as_utf8(std::string& out, std::string_view bytes) {
    // A lower bound only: an upper-half byte grows to two or three bytes, so the string may still
    // reallocate.
    out.reserve(out.size() + bytes.size());
    for (char c : bytes) {
        // Where char is signed, byte 205 would be negative and taken for ASCII. Unsigned, it picks
        // kUpper[77], the double horizontal line.
        const auto b = static_cast<unsigned char>(c);
        if (b < 128)
            out += c;
        else
            out += kUpper[b - 128];
    }
}

namespace {

// Whether the bytes are well-formed UTF-8: no overlong form, no surrogate,
// nothing beyond U+10FFFF.
bool well_formed_utf8(std::string_view s) {
    std::size_t k = 0;
    while (k < s.size()) {
        const auto b = static_cast<unsigned char>(s[k]);
        int more = 0;
        // least is the smallest code point that needs this length. A smaller result is an overlong
        // form: E0 80 AF decodes to 0x2F, below 0x800, and is refused.
        std::uint32_t cp = 0, least = 0;
        if (b < 0x80) {
            ++k;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            more = 1, cp = b & 0x1Fu, least = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2, cp = b & 0x0Fu, least = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3, cp = b & 0x07u, least = 0x10000;
        } else {
            // A stray continuation byte, C0 or C1 (which could only begin overlong forms), or F5
            // and up.
            return false;
        }
        // k + more is the index of the sequence's last byte, so a text cut off inside a character
        // fails before the loop reads past its end.
        if (k + static_cast<std::size_t>(more) >= s.size()) return false;
        for (int n = 1; n <= more; ++n) {
            const auto c = static_cast<unsigned char>(s[k + static_cast<std::size_t>(n)]);
            if ((c & 0xC0u) != 0x80u) return false;
            cp = (cp << 6) | (c & 0x3Fu);
        }
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        k += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

}  // namespace

std::string utf8_or_cp437(std::string_view bytes) {
    // The choice is made for the whole text: one malformed byte has all of it read as code page
    // 437. A lone 0x82 becomes "é".
    return well_formed_utf8(bytes) ? std::string(bytes) : cp437_to_utf8(bytes);
}

void Console::put(std::string_view bytes) {
    // The shadow takes the bytes before translation, because it keeps one byte a cell; a frame
    // character in UTF-8 would fill three.
    shadow_.feed(bytes);
    show(bytes);
}

void Console::show(std::string_view bytes) {
    // Text without the upper half, as most records are, is the same bytes
    // in UTF-8.
    const bool plain = std::all_of(bytes.begin(), bytes.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 128; });
    if (cs_ == Charset::Cp437 || plain) {
        out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return;
    }
    shown_.clear();
    append_cp437_as_utf8(shown_, bytes);
    out_.write(shown_.data(), static_cast<std::streamsize>(shown_.size()));
}

std::optional<std::string> Console::get_line() {
    out_.flush();
    std::string line;
    // Reading the buffer directly bypasses the stream's own state keeping, so the end of input is
    // recorded by hand below, and the next call then returns nothing at once.
    std::streambuf* sb = in_.rdbuf();
    if (!in_.good()) return std::nullopt;
    bool any = false;
    while (true) {
        const int c = sb == nullptr ? std::char_traits<char>::eof() : sb->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in_.setstate(std::ios::eofbit);
            // Input that ends after some characters without a line feed still counts as an answer.
            if (!any) return std::nullopt;
            break;
        }
        any = true;
        if (c == '\n') break;
        if (line.size() >= fortio::kMaxRecord) return std::nullopt;
        line += static_cast<char>(c);
    }
    // The carriage return must go before the shadow sees the line, which would count it as a typed
    // character taking a cell.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string repair = shadow_.echoed(line);
    if (!repair.empty()) {
        // Sent with show, not put: echoed has already brought the shadow to the state after the
        // repair.
        show(repair);
        out_.flush();
    }
    return line;
}

void Console::restore() {
    out_ << "\x1b[0m\x1b[25;1H\r\n";
    out_.flush();
}

FdInput::int_type FdInput::underflow() {
    // Unread bytes must be handed out first, since the read below overwrites the buffer.
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    while (true) {
        const ssize_t n = ::read(fd_, buf_, sizeof buf_);
        if (n > 0) {
            setg(buf_, buf_, buf_ + n);
            return traits_type::to_int_type(*gptr());
        }
        // An interrupted read is retried only while no signal is pending. Any other failure, like
        // a read of zero bytes, ends the stream.
        if (n < 0 && errno == EINTR && fortio::pending_signal() == 0) continue;
        return traits_type::eof();
    }
}

namespace {
// Only passes the number on: little else may be done inside a signal handler.
extern "C" void on_signal(int signo) {
    fortio::note_signal(signo);
}
}  // namespace

void install_signal_handlers() {
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: a read waiting for an answer returns
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
    // By default either signal would kill the process. Ignored, the write returns an error
    // instead, EPIPE for a closed pipe and EFBIG past the file size limit.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace zef::console
