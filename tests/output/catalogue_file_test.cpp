// The line catalogue file written through the program's writer and read back as awk or
// numpy.loadtxt read it: comment lines first, the last naming the columns; fixed columns
// holding the catalogue's numbers; "nan" where a column does not apply.
#include "output/catalogue_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/file_writer.hpp"
#include "support/spectra.hpp"
#include "support/text_files.hpp"

namespace torve {
namespace {

using testing::fields_of;
using testing::lines_of;
using testing::slurp;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Fixture {
  std::unique_ptr<SpectrumStore> st = std::make_unique<SpectrumStore>();
  LineCatalogue cat;
};

Fixture sample() {
  Fixture f;
  f.st->NSPEC = 3;
  const double pumps[] = {0, 20000.5, 20001.0, 20001.5};
  const char* names[] = {"", "a.spk", "run 2.spk", "c.spk"};
  for (int p = 1; p <= 3; ++p) {
    f.st->FPUMP[p] = pumps[p];
    f.st->FILNAM[p] = names[p];
  }
  LineCatalogue& c = f.cat;
  c.searched = true;
  c.settings.min_snr = 7.5;
  c.settings.SBW = 2.0;
  c.settings.NTAU = -400;
  c.blanked = true;
  c.records = 3;
  c.peaks = 5;
  c.ratio = 1.2e-5;
  c.ratio_source = RatioSource::kLearned;
  c.ratio_pairs = 4;
  LineSighting d;  // a doublet
  d.position = 2;
  d.freq = 20000.87654321;
  d.err = 0.0123;
  d.split = 240.126;
  d.snr = 153.46;
  d.fwhh = 26.519;
  d.height = 4.7779e3;
  d.f1 = d.freq - 0.12;
  d.f2 = d.freq + 0.12;
  LineSighting s;  // a single line
  s.position = 3;
  s.freq = 20001.2;
  s.err = 1234567.0;  // too wide for its field
  s.split = kNaN;
  s.snr = 6.04;
  s.fwhh = 19.65;
  s.height = 1.8599e2;
  s.f1 = s.f2 = s.freq;
  c.lines = {{d, 3}, {s, 1}};
  return f;
}

TEST(CatalogueFile, ReadBackAsColumns) {
  const Fixture f = sample();
  testing::TempDir dir;
  // The directory is given with trailing blanks; the expected path drops them and appends the file
  // name, so the name is built from the trimmed directory.
  const std::string path = catalogue_path(dir.path() + "  ");
  EXPECT_EQ(path, dir.path() + "/torve_catalogue.txt");
  std::string err;
  ASSERT_TRUE(write_file(path, catalogue_text(f.cat, *f.st, dir.path()), &err)) << err;
  const std::vector<std::string> rows = lines_of(slurp(path));

  // Counts the leading lines that start with "!": rfind with position 0 only matches a prefix.
  size_t first_data = 0;
  while (first_data < rows.size() && rows[first_data].rfind("!", 0) == 0) ++first_data;
  ASSERT_GE(first_data, 2u);
  // The fixture holds two lines, so exactly two data rows must follow the comment lines.
  ASSERT_EQ(rows.size(), first_data + 2) << "comment lines first, then one line per line";
  // The column names come from the last comment line, with its leading "!" dropped before
  // splitting.
  std::vector<std::string> names = fields_of(rows[first_data - 1].substr(1));
  EXPECT_EQ(names, (std::vector<std::string>{"freq_MHz", "err_kHz", "split_kHz", "snr", "fwhh_kHz",
                                             "height", "sightings", "pump_MHz", "file"}));

  // Each column ends where its name ends; numbers read back as the catalogue holds them,
  // to the decimals printed.
  const std::string& head = rows[first_data - 1];
  // Parses a field as a double and fails if strtod leaves any character unread.
  auto number = [](const std::string& field) {
    char* end = nullptr;
    const double v = std::strtod(field.c_str(), &end);
    EXPECT_EQ(*end, '\0') << field;
    return v;
  };
  // Half a unit of the last digit printed (of the mantissa, in the exponential form).
  auto printed = [](const std::string& field) {
    // Derives the tolerance from the printed text, e.g. "1.2346E+06": dot 1, E 6, 4 decimals, unit
    // 1e-4, times 10^6 gives 50; "20000.8765" gives 0.00005.
    const size_t dot = field.find('.'), e = field.find('E');
    const size_t decimals = (e == std::string::npos ? field.size() : e) - dot - 1;
    const double unit = std::pow(10.0, -static_cast<double>(decimals));
    return 0.5 * unit *
           (e == std::string::npos ? 1.0 : std::pow(10.0, std::stoi(field.substr(e + 1))));
  };
  for (size_t k = 0; k < 2; ++k) {
    const std::string& row = rows[first_data + k];
    SCOPED_TRACE(row);
    EXPECT_EQ(row.find('*'), std::string::npos);
    const auto fields = fields_of(row);
    ASSERT_EQ(fields.size(), 9u);
    // Columns are right-aligned under their names: each field must end where its name ends in the
    // heading line. The last column, the file name, is left out of this check.
    for (size_t i = 0; i + 1 < names.size(); ++i) {
      const size_t end = head.find(names[i]) + names[i].size();
      EXPECT_EQ(row.find(fields[i] + " ", end - fields[i].size()), end - fields[i].size())
          << names[i];
    }
    // Each row is compared with the best sighting of its catalogue line, and the pump column with
    // the pump frequency of that sighting's spectrum.
    const LineSighting& b = f.cat.lines[k].best;
    const double want[] = {b.freq,
                           b.err,
                           b.split,
                           b.snr,
                           b.fwhh,
                           b.height,
                           static_cast<double>(f.cat.lines[k].sightings),
                           f.st->FPUMP[b.position]};
    // Only the eight numeric columns are checked. A NaN must print as "nan", the sighting count
    // must read back exactly, and the rest must lie within half a unit of their last printed
    // digit. The tiny factor allows for rounding.
    for (size_t i = 0; i < 8; ++i) {
      if (std::isnan(want[i])) {
        EXPECT_EQ(fields[i], "nan") << names[i];
      } else if (names[i] == "sightings") {
        EXPECT_EQ(number(fields[i]), want[i]);
      } else {
        EXPECT_NEAR(number(fields[i]), want[i], printed(fields[i]) * 1.0000001) << names[i];
      }
    }
    // 20000.87654321 MHz must print as 20000.8765: four decimals, 0.1 kHz.
    EXPECT_EQ(fields[0].size() - fields[0].find('.') - 1, 4u) << "frequencies to 0.1 kHz";
  }
  // The blank in "run 2.spk" must become an underscore, or the file column would split into two
  // fields.
  EXPECT_EQ(fields_of(rows[first_data])[8], "run_2.spk");
  EXPECT_EQ(fields_of(rows[first_data + 1])[8], "c.spk");

  // The header is all the text before the first data row.
  const std::string header = slurp(path).substr(0, slurp(path).find("\n" + rows[first_data]));
  // "3 spectra" comes from records, "5 peaks" from peaks, "2 lines" from the two entries in lines.
  // The band of 1.0000 MHz is expected from SBW 2.0.
  for (const std::string& said :
       {"! directory: " + dir.path() + "\n",
        std::string("! 3 spectra searched, 5 peaks measured, 2 lines\n"),
        std::string("! threshold: signal-to-noise ratio at least 7.5\n"),
        std::string("! band: within 1.0000 MHz of each pump frequency"),
        std::string("decay n.tau = -400"), std::string("spurious lines blanked"),
        std::string("! Doppler ratio: 1.2000E-05, learned: the median over the 4 clearest")}) {
    EXPECT_NE(header.find(said), std::string::npos) << said << "\n" << header;
  }
}

// The comment line on the Doppler ratio says where it came from.
TEST(CatalogueFile, DopplerRatioLine) {
  struct Case {
    RatioSource source;
    double ratio;
    int pairs;
    const char* said;
  } cases[] = {
      {RatioSource::kGiven, 8e-6, 0, "! Doppler ratio: 8.0000E-06, given (--doppler-ratio)\n"},
      {RatioSource::kOff, 0, 0,
       "! Doppler ratio: 0, given (--doppler-ratio 0): no doublets formed\n"},
      {RatioSource::kNotFound, 0, 2, "! Doppler ratio: none learned (2 isolated pairs"},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh fixture and changes only the ratio's source, value and pair
    // count.
    Fixture f = sample();
    f.cat.ratio_source = c.source;
    f.cat.ratio = c.ratio;
    f.cat.ratio_pairs = c.pairs;
    // The header is built directly, without writing a file, for an arbitrary directory name.
    const std::string h = catalogue_header(f.cat, "/data");
    EXPECT_NE(h.find(c.said), std::string::npos) << h;
  }
}

}  // namespace
}  // namespace torve
