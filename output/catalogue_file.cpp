/*
 * Builds the text of the line catalogue file in the spectra directory: a header of "!" comment
 * lines that records the search settings, the counts and where the Doppler ratio came from, then
 * the column names, then one fixed-width data line per catalogued line. catalogue_text joins the
 * header and one line per entry of cat.lines, in their stored order. Each data line is made from
 * the line's best sighting, whose position also picks the pump frequency and file name from the
 * store. The column table gives the header its names, and catalogue_line must keep the same widths
 * and order.
 */
#include "output/catalogue_file.hpp"

#include <cmath>

#include "core/fmt.hpp"
#include "core/version.hpp"
#include "output/text_columns.hpp"

namespace torve {
namespace {

using columns::Column;
using columns::num;

// Names, widths and flags of the columns, in the order catalogue_line writes its fields (12, 8, 9,
// 8, 8, 12, 9, 11); a width changed here must be changed there too, or the names stop standing
// over their numbers.
constexpr Column kColumns[] = {
    {"freq_MHz", 12, false}, {"err_kHz", 8, false},   {"split_kHz", 9, false},
    {"snr", 8, false},       {"fwhh_kHz", 8, false},  {"height", 12, false},
    {"sightings", 9, false}, {"pump_MHz", 11, false}, {"file", 0, true},
};

// A number with d decimals, without the blanks of a field.
std::string plain(double v, int d) {
  // Formats into a 24-character field and drops the leading blanks, so plain(3.0, 1) gives "3.0"
  // for use inside a sentence.
  const std::string f = fmt::F(v, 24, d);
  return f.substr(f.find_first_not_of(' '));
}

// The Doppler ratio line names its source: given, learned (with the number of pairs used),
// switched off by a given 0, or not found. kNotFound leaves the switch and reaches the final
// return, which also reports the pair count.
std::string ratio_line(const LineCatalogue& cat) {
  const std::string pairs = std::to_string(cat.ratio_pairs);
  switch (cat.ratio_source) {
    case RatioSource::kGiven:
      return "! Doppler ratio: " + fmt::E(cat.ratio, 10, 4) + ", given (--doppler-ratio)";
    case RatioSource::kLearned:
      return "! Doppler ratio: " + fmt::E(cat.ratio, 10, 4) + ", learned: the median over the " +
             pairs + " clearest isolated pairs";
    case RatioSource::kOff:
      return "! Doppler ratio: 0, given (--doppler-ratio 0): no doublets formed";
    case RatioSource::kNotFound:
      break;
  }
  return "! Doppler ratio: none learned (" + pairs +
         " isolated pairs, fewer than 3 or not half of them within 20 % of their median): "
         "no doublets formed";
}

}  // namespace

// Joins the spectra directory with the fixed name kCatalogueName.
std::string catalogue_path(const std::string& DIRNAM) {
  return file_in_directory(DIRNAM, kCatalogueName);
}

std::string catalogue_header(const LineCatalogue& cat, const std::string& DIRNAM) {
  const LineSearchSettings& s = cat.settings;
  std::string h;
  h += "! TORVE line catalogue, written by torve version " + std::string(kVersion) + "\n";
  h += "! directory: " + fmt::without_trailing_blanks(DIRNAM) + "\n";
  // Picks the singular only for exactly 1, so the line reads "1 spectrum" but "0 spectra".
  const auto counted = [](size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  h += "! " + counted(static_cast<size_t>(cat.records), "spectrum", "spectra") + " searched, " +
       counted(static_cast<size_t>(cat.peaks), "peak", "peaks") + " measured, " +
       counted(cat.lines.size(), "line", "lines") + "\n";
  h += "! threshold: signal-to-noise ratio at least " + plain(s.min_snr, 1) + "\n";
  // The band is half the coaddition width SBW: an SBW of 2 gives "within 1.0000 MHz".
  h += "! band: within " + plain(s.SBW / 2, 4) +
       " MHz of each pump frequency (half the coaddition width)\n";
  h += "! spectra as the FFT screen shows them on entry: power, n = 4, each record's own\n";
  h += "!   cutoffs, decay n.tau = " + std::to_string(s.NTAU) + ", spurious lines " +
       (cat.blanked ? "blanked" : "not blanked") + "\n";
  h += "! peaks: local maxima of the amplitude (the square root of the power), measured with\n";
  h += "!   the bisector fit of key O, height cutoff 0.50\n";
  h += "! noise: sigma = sqrt(median power / ln 2) over every fourth point of the whole\n";
  h += "!   spectrum, points set to 0 left out: the root-mean-square noise amplitude\n";
  h += "! snr: (peak amplitude - E) / sigma; E: the larger of the median amplitudes over 4r to\n";
  h += "!   12r on either side, less sqrt(ln 2) sigma, at least 0; r = 1 / (used points x point\n";
  h += "!   spacing), the resolution of the record\n";
  h += "! not lines: a maximum within 4r of a stronger one whose amplitude - E is below a\n";
  h += "!   quarter of that one's, plus 3 sigma (ringing); one that does not fall to half its\n";
  h += "!   power on both sides before rising above it; anything within 12r of the bands of\n";
  h += "!   the blanking table (spurious lines)\n";
  // The ratio line comes just before the doublet rules because those rules refer to "the ratio".
  h += ratio_line(cat) + "\n";
  h += "! doublets: two peaks of one record, splitting / mean frequency within 20 % of the\n";
  h += "!   ratio, amplitudes within a factor 3: freq their mean (key =), err sqrt(e1^2 +\n";
  h += "!   e2^2) / 2, split their distance, snr the weaker's, fwhh and height the means;\n";
  h += "!   split nan: a single peak\n";
  h += "! one line, one entry: sightings closer than 3 err, 2 kHz or the narrower fwhh are\n";
  h += "!   one line, listed with its sighting of highest snr (doublets first); a single peak\n";
  h += "!   on a component of a doublet belongs to it; two single lines that no spectrum saw\n";
  h += "!   together, at the distance of the ratio, are one doublet (pump and file: the\n";
  h += "!   stronger's); sightings: the spectra that saw the line\n";
  // The last comment line names the columns from kColumns, so the names stay aligned with the data
  // lines.
  h += columns::column_names(kColumns) + "\n";
  return h;
}

std::string catalogue_line(const CatalogueLine& line, const SpectrumStore& st) {
  // Every column describes the best sighting; b.position must be a valid store position because it
  // indexes FPUMP and FILNAM below.
  const LineSighting& b = line.best;
  std::string s = num(b.freq, 12, 4);
  s += " " + num(b.err, 8, 3);
  s += " " + num(b.split, 9, 2);
  s += " " + num(b.snr, 8, 1);
  s += " " + num(b.fwhh, 8, 2);
  // A finite height is written in E format; a non-finite one goes through num with 0 decimals so
  // that it still fills the 12-character field.
  s += " " + (std::isfinite(b.height) ? fmt::E(b.height, 12, 4) : num(b.height, 12, 0));
  s += " " + fmt::I(line.sightings, 9);
  s += " " + num(st.FPUMP[b.position], 11, 4);
  s += " " + columns::file_column(st.FILNAM[b.position]);
  return s;
}

std::string catalogue_text(const LineCatalogue& cat, const SpectrumStore& st,
                           const std::string& DIRNAM) {
  // The header is followed by one newline-terminated data line per entry.
  std::string text = catalogue_header(cat, DIRNAM);
  for (const CatalogueLine& line : cat.lines) text += catalogue_line(line, st) + "\n";
  return text;
}

}  // namespace torve
