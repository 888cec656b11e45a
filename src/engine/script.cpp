/*
 * Keeps screen output as plain text and answers requests for a line from a queue. Each request
 * first picks the error messages out of the text gathered since the last one, then searches that
 * text for the prompt of the front answer only, so answers must be queued in the order of their
 * questions. The text is used up whether or not it matched.
 */
#include "engine/script.h"

#include <algorithm>

namespace zef::engine {

void ScriptedTerminal::answer(std::string prompt, std::string text, bool list) {
    answers_.push_back(Answer{std::move(prompt), std::move(text), list, 1});
}

void ScriptedTerminal::answer_times(std::string prompt, std::string text, long long times) {
    // A count of zero or less is not queued: get_line counts down before testing for zero, so it
    // would miss the end.
    if (times > 0) answers_.push_back(Answer{std::move(prompt), std::move(text), false, times});
}

// An escape sequence ends with its letter; the text between sequences is
// taken a run at a time.
void screen_text(std::string_view bytes, bool& in_escape, std::string& text) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (in_escape) {
            const char c = bytes[at++];
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) in_escape = false;
            continue;
        }
        // With no escape left, find gives npos and min turns it into the end of the bytes.
        const std::size_t escape = std::min(bytes.find('\x1b', at), bytes.size());
        text.append(bytes.substr(at, escape - at));
        if (escape == bytes.size()) break;
        in_escape = true;
        text += '\n';
        at = escape + 1;
    }
}

void ScriptedTerminal::put(std::string_view bytes) {
    screen_text(bytes, in_escape_, screen_);
}

void ScriptedTerminal::take_messages() {
    std::size_t pos = 0;
    while (pos < screen_.size()) {
        std::size_t end = screen_.find('\n', pos);
        if (end == std::string::npos) end = screen_.size();
        std::string line = screen_.substr(pos, end - pos);
        const std::size_t first = line.find_first_not_of(' ');
        const std::size_t last = line.find_last_not_of(' ');
        line = first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
        if (line.rfind("ERROR -->", 0) == 0 || line.rfind("***ERROR", 0) == 0 ||
            line.rfind("THE .PLT FILE", 0) == 0 || line.rfind("More than 23 nodes", 0) == 0) {
            // Only a repeat of the message just kept is dropped: A, A, B, A is kept as A, B, A.
            if (messages_.empty() || messages_.back() != line) messages_.push_back(line);
        }
        pos = end + 1;
    }
}

std::optional<std::string> ScriptedTerminal::get_line() {
    // Must come before the swap, which empties screen_.
    take_messages();
    std::string screen;
    screen.swap(screen_);
    if (!answers_.empty()) {
        Answer& a = answers_.front();
        if (screen.find(a.prompt) != std::string::npos || (a.list && a.prompt == last_list_)) {
            last_list_ = a.list ? a.prompt : std::string();
            // Copied first, as pop_front destroys the answer a refers to.
            std::string text = a.text;
            if (--a.times == 0) answers_.pop_front();
            return text;
        }
    }
    const std::size_t last = screen.find_last_not_of(" \n");
    if (last != std::string::npos) {
        // Without a newline begin is npos, and last - begin wraps to last + 1, the length of the
        // whole prompt.
        const std::size_t begin = screen.find_last_of('\n', last);
        std::string prompt =
            screen.substr(begin == std::string::npos ? 0 : begin + 1, last - begin);
        if (prompt.find("Press RETURN") == std::string::npos &&
            prompt.find("Press ENTER") == std::string::npos)
            unanswered_ = prompt;
    }
    return std::nullopt;
}

}  // namespace zef::engine
