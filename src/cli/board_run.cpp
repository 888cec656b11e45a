/*
 * Builds a circuit board deck by feeding the lines of an answers file to the questionnaire as if
 * they were typed at the form. While PCBUILD runs, the scripted terminal collects the refused
 * answers and the question being asked. Once it returns or stops, these become diagnostics, and
 * the exit status is settled before the units are closed.
 */
#include "cli/board_run.h"

#include <ostream>

#include "board/board.h"
#include "cli/board_answers.h"
#include "cli/exit.h"
#include "cli/session.h"
#include "input/inputt.h"

namespace zef::cli {

int run_board(const std::string& answers, bool quiet, std::ostream& out, std::ostream& err) {
    std::vector<std::string> lines;
    if (!read_lines(answers, lines)) {
        err << answers << ": error: the answers file cannot be opened\n";
        return kExitNoInput;
    }
    BoardAnswers t(lines);
    Session s(t);
    int status = kExitOk;
    bool stopped = false;
    try {
        board::PCBUILD(s.z());
    } catch (const fortio::ProgramStop& stop) {
        stopped = true;
        if (signal_stop(stop, err, status)) {
        } else if (stop.status() == fortio::kStopIoFailure) {
            err << "zef1: error: " << stop_text(stop) << '\n';
            status = kExitWrite;
        } else if (stop.status() == fortio::kStopEndOfInput) {
            status = kExitEndOfInput;
        } else {
            err << "zef1 board: error: the custom defaults file CUSTOM.ZEF cannot be used\n";
            status = kExitRejected;
        }
    } catch (const std::exception& e) {
        stopped = true;
        err << "zef1: internal error: " << e.what() << '\n';
        status = kExitInternal;
    }
    for (const BoardAnswers::Refusal& r : t.refusals())
        diagnostic(err, answers, r.line, "error",
                   "the answer \"" + r.answer + "\" is refused; question: " + r.question);
    if (status == kExitEndOfInput) {
        diagnostic(
            err, answers, static_cast<int>(lines.size()) + 1, "error",
            "the answers end before the questionnaire does; next question: " + t.unanswered());
        status = kExitRejected;
    }
    // One refusal rejects the run even when a later line answered the question; an earlier failure
    // keeps its own status.
    if (!t.refusals().empty() && status == kExitOk) status = kExitRejected;
    if (status == kExitOk && t.used() < t.total())
        diagnostic(err, answers, static_cast<int>(t.used()) + 1, "warning",
                   "answers after the last question are not used");
    std::string deck = lines.empty() ? std::string() : lines.front();
    input::GETNAM("INP", deck);
    // For an all-blank name npos + 1 wraps to 0, which gives an empty string.
    deck = deck.substr(0, deck.find_last_not_of(' ') + 1);
    status = close_units(s, err, status, stopped);
    if (status == kExitOk && !quiet) out << "zef1 board: wrote " << deck << '\n';
    return status;
}

}  // namespace zef::cli
