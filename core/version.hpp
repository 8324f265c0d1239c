// The program's version, as the title screen, --version and the files it writes name it.
#pragma once

namespace torve {

inline constexpr const char* kVersion = "24a.III.2022";

}  // namespace torve
