// The input deck reader of both analyses.
#pragma once

#include <string>

#include "model/zef.h"

namespace zef::input {

// The program version the listing header and the title screen show.
inline constexpr float kVersion = 1.4f;

// Asks for the deck's root name, opens root.INP, creates root.OUT and
// root.FIN (and root.PLT when a plotting interval is given), writes the
// listing header and reads the whole deck into the model, echoing and
// checking every block.  IERR is 0 on success, with the listing, final
// temperatures and plot units left open for the solver; 1 when the deck was
// rejected or could not be read, with every unit closed.
void INPUTT(Zef& z, float version);

// Replaces name by its root (up to the first blank or period after the
// last "/") followed by "." and the extension, blank-padded to 80
// characters.
void GETNAM(std::string_view extension, std::string& name);

// Reports a failed open at the cursor: "File not found" for status 20
// (modulo 256), else the status.
void OPENERR(Zef& z, int status);

// The run date (MM/DD/YY) and time (HH:MM:SS) of the listing header: the
// system clock in local time, or SOURCE_DATE_EPOCH in UTC when it is set.
void run_date_time(std::string& date, std::string& time);

}  // namespace zef::input
