// SORTH: puts the spectra into ascending pump-frequency order.
#pragma once

#include "input/spectrum_store.hpp"

namespace torve {

// Heap-sorts FPUMP(1..NSPEC) carrying INDX along, then permutes the AMPSEG columns and
// FILNAM to follow INDX. Per-slot arrays stay where they are. Expects INDX(p) = p on entry.
// Equal frequencies end up adjacent in the order the heap sort leaves them.
void SORTH(SpectrumStore& st);

}  // namespace torve
