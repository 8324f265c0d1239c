// Contrast of two colours as the WCAG 2 guidelines define it: the ratio of their
// relative luminances, each plus 0.05 (1:1 for equal colours, 21:1 for black on white).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace torve::testing {

// Relative luminance of an sRGB colour 0xRRGGBB.
inline double relative_luminance(uint32_t rgb) {
  auto channel = [](uint32_t v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel((rgb >> 16) & 255) + 0.7152 * channel((rgb >> 8) & 255) +
         0.0722 * channel(rgb & 255);
}

inline double contrast_ratio(uint32_t a, uint32_t b) {
  const double la = relative_luminance(a), lb = relative_luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace torve::testing
