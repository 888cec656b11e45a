#include "cli/board_answers.h"

#include "engine/script.h"

namespace zef::cli {

namespace {

// The text pieces of the screen (escape sequences end a piece), trimmed,
// the blank ones left out, joined by " / "; short pieces before the first
// long one (accepted values shown in the form, field labels) are left out,
// so what remains is the question's notes.
std::string pieces_of(const std::string& screen) {
    std::string out;
    bool notes = false;
    // The form's frame (code page 437 box drawing) comes before the
    // question: only the text drawn after the last of it is the question's.
    std::size_t pos = 0;
    for (std::size_t k = 0; k < screen.size(); ++k)
        if (static_cast<unsigned char>(screen[k]) >= 0x80) {
            pos = screen.find('\n', k);
            if (pos == std::string::npos) return out;
            k = pos++;
        }
    while (pos <= screen.size()) {
        std::size_t end = screen.find('\n', pos);
        if (end == std::string::npos) end = screen.size();
        const std::string p = screen.substr(pos, end - pos);
        const std::size_t b = p.find_first_not_of(' ');
        if (b != std::string::npos && p.size() - b >= 12) notes = true;
        if (b != std::string::npos && notes) {
            if (!out.empty()) out += " / ";
            out += p.substr(b, p.find_last_not_of(' ') - b + 1);
        }
        pos = end + 1;
    }
    return out;
}

}  // namespace

void BoardAnswers::put(std::string_view bytes) {
    engine::screen_text(bytes, in_escape_, screen_);
}

std::optional<std::string> BoardAnswers::get_line() {
    std::string drawn = pieces_of(screen_);
    screen_.clear();
    if (drawn.find("Press ENTER to continue") != std::string::npos) return std::nullopt;
    if (drawn.empty()) {
        if (next_ > 0)
            refusals_.push_back(Refusal{static_cast<int>(next_), lines_[next_ - 1], question_});
    } else {
        // The notes of the question are the last text drawn before the read.
        question_ = drawn;
    }
    if (next_ >= lines_.size()) return std::nullopt;
    return lines_[next_++];
}

}  // namespace zef::cli
