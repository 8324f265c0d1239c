#include "app/find_lines.hpp"

#include <filesystem>
#include <string>

#include "app/read_campaign.hpp"
#include "core/file_writer.hpp"
#include "display/console.hpp"
#include "output/catalogue_file.hpp"

namespace torve {
namespace {

// Nothing to show without a window; what a screen would only show in passing (files
// skipped while reading) goes to standard error.
class BatchConsole : public NullConsole {
 public:
  explicit BatchConsole(std::ostream& err) : err_(err) {}
  void report(std::string_view message) override { err_ << "torve: " << message << '\n'; }

 private:
  std::ostream& err_;
};

}  // namespace

int find_lines_batch(ProgramState& ps, std::ostream& out, std::ostream& err) {
  std::error_code ec;
  ps.DIRNAM = std::filesystem::current_path(ec).string();
  if (ec) {
    err << "torve: the current directory no longer exists\n";
    return 1;
  }
  BatchConsole con(err);
  std::string why;
  // The current directory is read as itself, as the window does.
  const int n = read_campaign(ps.store, con, "", &why, ps.synth.threads);
  if (n < 0) {
    err << "torve: cannot list the directory " << ps.DIRNAM << ": " << why << '\n';
    return 1;
  }
  if (n == 0) {
    err << "torve: no spectral files in " << ps.DIRNAM << '\n';
    return 1;
  }
  CatalogueState& c = ps.catalogue;
  c.last = find_lines(ps.store, ps.fft, ps.spec, line_search_settings(ps), con);
  const std::string text = catalogue_text(c.last, ps.store, ps.DIRNAM);
  out << text << std::flush;
  c.path = catalogue_path(ps.DIRNAM);
  if (!write_file(c.path, text, &c.write_error)) {
    err << "torve: cannot write " << c.path << ": " << c.write_error << '\n';
    return 1;
  }
  return 0;
}

}  // namespace torve
