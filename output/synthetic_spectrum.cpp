#include "output/synthetic_spectrum.hpp"

#include <algorithm>

#include "core/file_writer.hpp"
#include "core/fmt.hpp"
#include "display/text_window.hpp"
#include "output/text_columns.hpp"
#include "output/write_failure.hpp"

namespace torve {

namespace {

// Lines are collected in blocks of about this size before they go to the file.
constexpr size_t kBlock = 1 << 20;

}  // namespace

std::string synthesis_header(const SynthesisState& sy, int32_t NSKB, int32_t last_used,
                             int32_t NTAU, int32_t SMODE) {
  using fmt::F;
  using fmt::I;
  return "SPECTRUM SYNTHESIS:  df=" + F(sy.SDF, 5, 3) + " BW=" + F(sy.SBW, 5, 2) + " use[" +
         I(NSKB, 4) + "," + I(last_used, 4) + "] decay=" + I(NTAU, 5) + " n=" + I(sy.NZSYN, 1) +
         "," + smode_label(SMODE);
}

std::string synthetic_spectrum_path(const std::string& DIRNAM) {
  return file_in_directory(DIRNAM, kSyntheticSpectrumName);
}

bool write_synthetic_spectrum(const std::string& path, const std::string& header,
                              const SynthesisState& sy, std::string* err) {
  FileWriter w(path);
  if (!w.open(err)) return false;
  std::string block;
  block.reserve(kBlock + 64);
  block = header;
  block += '\n';
  const int64_t nsyn = std::min<int64_t>(sy.NSYN, MAXSYN);
  double f = sy.SF0 - sy.SDF;
  for (int64_t k = 1; k <= nsyn; ++k) {
    f = f + sy.SDF;
    block += fmt::F(f, 10, 4);
    block += fmt::E(sy.SYN[static_cast<size_t>(k)], 12, 4);
    block += '\n';
    if (block.size() >= kBlock) {
      w.write(block);
      block.clear();
    }
  }
  w.write(block);
  return w.commit(err);
}

bool write_synthesis_file(const ProgramState& ps, const std::string& path, std::string* err) {
  const SpectrumStore& st = ps.store;
  const std::string header =
      synthesis_header(ps.synth, st.NSKB, st.NPTS - st.NSKE, ps.NTAU, ps.SMODE);
  return write_synthetic_spectrum(path, header, ps.synth, err);
}

void synthetic_spectrum_output(ProgramState& ps, Display& d, const std::string& DIRNAM) {
  const std::string path = synthetic_spectrum_path(DIRNAM);
  std::string err;
  if (!write_synthesis_file(ps, path, &err)) {
    show_write_failure(d, path, err);
    return;
  }
  d.WBKCOL(7);
  d.WTXCOL(0);
  d.write(" \n\n     Output has been written to:\n     ");
  d.WTXCOL(12);
  d.write(path + "\n\n");
  d.WTXCOL(0);
  d.write("     which can be further processed with PLEXA_L.\n\n\n     Press ENTER to continue  ");
  wait_for_enter(d);
}

}  // namespace torve
