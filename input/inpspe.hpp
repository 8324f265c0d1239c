// INPSPE: finds the candidate spectral files of a directory, oldest first.
#pragma once

#include <string>
#include <string_view>

#include "display/console.hpp"
#include "input/spectrum_store.hpp"

namespace torve {

// Lists the regular files of `dir` (names starting with "." skipped), oldest modification
// time first and equal times by name, drops the names that mark a file as something else
// (see is_candidate_name), and puts the rest into FILNAM(1..n). Returns n, at most
// st.max_spectra; when the limit is reached the limit message, which names the option
// that raises it, is written to the console and the rest of the directory is left out. Returns -1
// with the system's reason in *err when the directory cannot be listed.
int INPSPE(SpectrumStore& st, Console& con, const std::string& dir, std::string* err);

// The name tests: the name split at its last dot into base and extension, the first three
// characters of the extension standing for the extension columns. False for names starting
// with a blank or ".", extensions starting with "~", the excluded extensions in all upper
// or all lower case (mixed case passes), and STATUS.ME* names.
bool is_candidate_name(std::string_view name);

}  // namespace torve
