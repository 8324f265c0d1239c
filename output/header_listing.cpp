/*
 * Shows and saves the acquisition header of one spectrum. show_header clears the window and draws
 * the slot's stored parameters with the point range the interferogram screen finds, then reads
 * keys. U writes header_file_text to a ".hdr" file through save_listing and keeps waiting. S
 * builds a FidSource from the store's working record, passes it to WRIFID and returns, and ENTER
 * returns. `position` selects the file name and pump frequency, while `slot` selects the stored
 * header blocks.
 */
#include "output/header_listing.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/file_writer.hpp"
#include "core/fmt.hpp"
#include "display/text_window.hpp"
#include "input/readspk.hpp"
#include "output/ascii_dump.hpp"
#include "output/fid_save.hpp"
#include "output/write_failure.hpp"
#include "processing/point_range.hpp"

namespace torve {
namespace {

// ENTER arrives from INKEY as carriage return, 13.
constexpr int kEnter = 13;
// Every label is padded or cut to this width so the KP and RP columns line up.
constexpr int kLabelWidth = 25;

// Labels of the header words; indices not listed have none.
constexpr std::array<const char*, 33> kKpLabel = [] {
  std::array<const char*, 33> a{};
  a.fill("");
  a[1] = "point spacing (nsec)";
  a[3] = "number of averaged cycles";
  a[4] = "number of points";
  a[5] = " - ,, -";
  a[8] = "IStab";
  a[13] = "always 1";
  a[14] = "always 0";
  a[15] = "always 1";
  a[16] = "Anzahl Zyklen im Averager";
  return a;
}();
// The same for RP(1..24), hence 25 entries.
constexpr std::array<const char*, 25> kRpLabel = [] {
  std::array<const char*, 25> a{};
  a.fill("");
  a[1] = "excitation frequency";
  a[2] = "delay time (usec)";
  a[3] = "Dual pulse mode spacing";
  a[4] = "delay time (usec)";
  a[5] = "Atomic weight";
  a[6] = "Pressure (mTorr)";
  a[7] = "Temperature (K)";
  a[10] = "AmpLimit/100";
  a[11] = "IF1 (MHz) = IStab*zf1";
  a[14] = "IF2 (MHz) = IStab*zf2";
  a[16] = "Verstaerkerspannung";
  a[19] = "Polarisationsleistung";
  a[20] = "Filterbandbreite";
  return a;
}();

// A text without its trailing blanks, at least one character.
std::string text_value(const std::string& s) {
  // An empty text becomes a single blank so the label is still followed by a value.
  const std::string t = fmt::without_trailing_blanks(s);
  return t.empty() ? std::string(" ") : t;
}

const std::string kDoubleRule(100, '=');
const std::string kChoiceIndent(30, ' ');

// Redrawn after a failed save, so the choices are still visible while the key loop goes on.
void show_choices(Display& d) {
  d.write(" \n\n" + kChoiceIndent + "Press  E N T E R  to continue or \n" + kChoiceIndent +
          "  Press  U  to save full header file \n" + kChoiceIndent +
          "  Press  S  to save as .FFT standard file ");
}

// Key U: the listing into the spectra directory, and where it went.
void save_listing(Display& d, const ProgramState& ps, int position, int slot) {
  const SpectrumStore& st = ps.store;
  // Written into the spectra directory, but the success message below uses dump_path with an empty
  // directory, which shows only the file name.
  const std::string path = dump_path(ps.DIRNAM, st, position, ".hdr");
  std::string err;
  if (!write_file(path, header_file_text(st, position, slot), &err)) {
    d.write("\n");
    show_write_failure(d, path, err);
    show_choices(d);
    return;
  }
  // Only the ENTER prompt follows a successful save; the key loop of show_header returns on ENTER.
  d.write("\n\n \n" + fmt::X(10) + "HEADER FILE SAVED to:  " + dump_path("", st, position, ".hdr") +
          "\n\n \n" + kChoiceIndent + "Press  E N T E R  to continue  ");
}

}  // namespace

std::string header_file_text(const SpectrumStore& st, int position, int slot) {
  using fmt::F;
  using fmt::I;
  const size_t k = static_cast<size_t>(slot);
  std::string t;
  t += kDoubleRule + "\n";
  t += "Header information for file: " + st.FILNAM[static_cast<size_t>(position)] + "\n";
  t += kDoubleRule + "\n\n\n";
  t += "256-byte TBLOCK:\n\n";
  // The text block is padded or cut to 256 characters before text_block_shown, then split at
  // offsets 0, 64, 128 and 192.
  const std::string tb = text_block_shown(fmt::A(st.TBLOCK[k], 256));
  for (int part = 0; part < 4; ++part) {
    t += "Part " + std::to_string(part + 1) + "_" + tb.substr(static_cast<size_t>(64 * part), 64) +
         "\n";
  }
  t += "\n";
  t += "Comment:   " + text_value(st.SPTITL[k]) + "\n";
  t += "Sample:    " + text_value(st.SAMPLE[k]) + "\n";
  t += "Time+Date: " + text_value(st.TMDATE[k]) + "\n";
  t += " \nKP block (32-element integer)\nRP block (24-element double real):\n\n";
  // 32 rows for KP; only the first 24 also carry an RP entry, so rows 25..32 hold KP alone.
  for (size_t i = 1; i <= 32; ++i) {
    const int n = static_cast<int>(i);
    t += "KP(" + I(n, 2) + ") =" + I(st.KP[k][i], 10) + "  " + fmt::A(kKpLabel[i], kLabelWidth);
    if (i <= 24) {
      t += "    RP(" + I(n, 2) + ") = " + F(st.RP[k][i], 15, 6) + "  " +
           fmt::A(kRpLabel[i], kLabelWidth);
    }
    t += "\n";
  }
  t += " \n";
  t += "Minimum point value =" + I(st.IDMIN[k], 12) + "\n";
  t += "Maximum point value =" + I(st.IDMAX[k], 12) + "\n";
  t += std::string(33, '-') + "\n";
  // The difference is taken in 64 bits: IDMIN -2147483648 and IDMAX 2147483647 give 4294967295.
  t += "Range (max-min)     =" + I(static_cast<int64_t>(st.IDMAX[k]) - st.IDMIN[k], 12) + "\n";
  t += "\n" + kDoubleRule + "\n";
  return t;
}

void show_header(Display& d, ProgramState& ps, int position, int slot) {
  using fmt::F;
  using fmt::I;
  SpectrumStore& st = ps.store;
  const size_t k = static_cast<size_t>(slot);
  clear_text_window(d);
  d.write(" \n" + fmt::X(17) + "Spectral file:  ");
  d.WTXCOL(12);
  d.write(st.FILNAM[static_cast<size_t>(position)]);
  d.WTXCOL(0);
  d.write("\n \n\n " + st.SPTITL[k] + "\n\n");

  std::string rows;
  auto row = [&rows](const char* label, const std::string& value) {
    rows += " " + std::string(label) + value + "\n";
  };
  row("                       Sample:  ", fmt::A(st.SAMPLE[k], 20));
  row("                    Time/Date:  ", fmt::A(st.TMDATE[k], 20));
  row("                 No of points:  ", I(st.NPTSK[k], 10));
  row("  Points skipped at beginning:  ", I(st.NSKIPB[k], 10));
  row("        Points skipped at end:  ", I(st.NSKIPE[k], 10));
  row("    Microwave frequency (MHz):  ", F(st.FPUMP[static_cast<size_t>(position)], 23, 12));
  // XSTEPK is divided by 1e-6 to show microseconds: 5e-8 shows as 0.05.
  row("     X-spacing (microseconds):  ", F(st.XSTEPK[k] / 1e-6f, 23, 12));
  row("     Y-spacing (Volts)       :  ", F(st.YSTEPK[k], 23, 12));
  row("    Delay time (microseconds):  ", F(st.DELAYK[k], 13, 2));
  row("      Sample pressure (mTorr):  ", F(st.RP[k][6], 13, 2));
  row("           Number of averages:  ", I(st.NAVERK[k], 10));
  // The range of the points in use of this spectrum, as the interferogram screen finds it.
  const PointRange r = interferogram_range(ps);
  // Taken in 64 bits for the same reason as the listing's range.
  const int64_t range = static_cast<int64_t>(r.IMAX) - r.IMIN;
  rows += " \n";
  row(" Minimum,Maximum point values:  ", I(r.IMIN, 10) + I(r.IMAX, 12));
  // The range is converted to millivolts with the current YSTEP, for example 0.001 V x 1000 x 2000
  // points = 2000, and per_average_field turns it into the per-average figure using NAVERK.
  row("        Range of point values:  ",
      I(range, 10) + ", or" +
          per_average_field(st.YSTEP * 1000.0f * static_cast<float>(range), st.NAVERK[k], 11, 2) +
          " per average");
  d.write(rows);
  show_choices(d);

  // Keys other than ENTER, U and S are ignored; after U the loop goes on, so S or ENTER can still
  // follow.
  for (;;) {
    const int key = d.INKEY();
    if (key == kEnter) return;
    if (key == 'U' || key == 'u') {
      save_listing(d, ps, position, slot);
    } else if (key == 'S' || key == 's') {
      d.write("\n");
      // NPTS is clamped to 0..MAXPTS, and the spacing is converted to the microseconds that
      // FidSource expects.
      const FidSource src{position, slot,    st.IWORK.data(),     std::clamp(st.NPTS, 0, MAXPTS),
                          st.NSKB,  st.NSKE, st.XSTEPK[k] / 1e-6f};
      // S returns whether or not the file was written; the caller redraws.
      WRIFID(d, st, ps.DIRNAM, src);
      return;
    }
  }
}

}  // namespace torve
