// The ten characters that open every file the spectrometer writes. The reader takes a
// file as a spectrum by them, and the writer never replaces or extends a file that begins
// with them: raw data are never lost to an output file of the same name.
#pragma once

#include <string_view>

namespace torve {

inline constexpr std::string_view kSpectralSignature = " @ SYS 5 @";

inline bool begins_with_spectral_signature(std::string_view first_bytes) {
  return first_bytes.substr(0, kSpectralSignature.size()) == kSpectralSignature;
}

}  // namespace torve
