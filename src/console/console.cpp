// Console output translation and answer reading.
#include "console/console.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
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

// Only the spellings cp437 and CP437 are recognised; an unset variable or any other value, Cp437
// included, gives UTF-8.
Charset charset_from_environment() {
    const char* v = std::getenv("ZEF_CHARSET");
    if (v != nullptr && (std::strcmp(v, "cp437") == 0 || std::strcmp(v, "CP437") == 0))
        return Charset::Cp437;
    return Charset::Utf8;
}

std::string cp437_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        // Plain char may be signed, so a byte such as 205 could be negative and index before the
        // table. As unsigned it gives kUpper[77], "═".
        const auto b = static_cast<unsigned char>(c);
        if (b < 128)
            out += c;
        else
            out += kUpper[b - 128];
    }
    return out;
}

void Console::put(std::string_view bytes) {
    // The shadow screen takes the bytes before translation, since it keeps one byte a cell and
    // UTF-8 would spread one character over several.
    shadow_.feed(bytes);
    show(bytes);
}

void Console::show(std::string_view bytes) {
    if (cs_ == Charset::Cp437)
        out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    else
        out_ << cp437_to_utf8(bytes);
}

// Reads straight from the stream buffer up to the line feed. A last line without one is still
// returned, but eofbit is then set, so the next call stops at the good() test.
std::optional<std::string> Console::get_line() {
    out_.flush();
    std::string line;
    std::streambuf* sb = in_.rdbuf();
    if (!in_.good()) return std::nullopt;
    bool any = false;
    while (true) {
        const int c = sb == nullptr ? std::char_traits<char>::eof() : sb->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in_.setstate(std::ios::eofbit);
            if (!any) return std::nullopt;
            break;
        }
        // Tells an empty answer from the end of input: a lone line feed returns "", while end of
        // file before any byte returns nullopt.
        any = true;
        if (c == '\n') break;
        if (line.size() >= fortio::kMaxRecord) return std::nullopt;
        line += static_cast<char>(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The carriage return must be gone by now, or it would count as a typed character. The repair
    // goes through show, not put, because echoed has already brought the shadow screen up to date.
    const std::string repair = shadow_.echoed(line);
    if (!repair.empty()) {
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
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    while (true) {
        const ssize_t n = ::read(fd_, buf_, sizeof buf_);
        if (n > 0) {
            setg(buf_, buf_, buf_ + n);
            return traits_type::to_int_type(*gptr());
        }
        // An interrupted read is tried again only when no signal has been noted. End of file and
        // other read errors also end the stream.
        if (n < 0 && errno == EINTR && fortio::pending_signal() == 0) continue;
        return traits_type::eof();
    }
}

namespace {
// Does no more than note the signal; the interrupted read in FdInput::underflow then sees it
// through pending_signal.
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
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace zef::console
