#include "output/fid_save.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "core/file_writer.hpp"
#include "core/fmt.hpp"
#include "input/readspk.hpp"
#include "output/write_failure.hpp"

namespace torve {
namespace {

// Longest typed answer taken: new name, comment, sample.
constexpr size_t kAnswerWidth = 50;
constexpr size_t kTitleWidth = 50, kSampleWidth = 20, kCommentBytes = 42, kDateWidth = 20;
// The stamp of delay and pressure covers characters 23..50 of the comment.
constexpr size_t kStampAt = 22;

template <class T>
void put_le(std::string& out, T v) {
  char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));  // the program runs on little-endian hosts
  out.append(b, sizeof(T));
}

std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// A typed answer; ESC gives it up, which counts as an empty answer.
std::string typed_answer(Display& d) {
  std::string line;
  d.read_answer(&line);
  return line;
}

// Where a name of the dialog lies: relative to the spectra directory unless absolute.
std::string full_path(const std::string& dir, const std::string& name) {
  if (dir.empty() || name.front() == '/') return name;
  return dir + "/" + name;
}

// Whether any entry (a file, a directory, a dangling link) already has this name.
bool taken(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// Characters 23..50 of the comment: " t.del=", the delay (F3.1) and "us", the pressure
// (F5.1) and "mTr", then blanks.
void stamp_comment(std::string& title, double delay_us, double pressure) {
  title = fmt::A(title, static_cast<int>(kTitleWidth));
  const std::string stamp =
      " t.del=" + fmt::F(delay_us, 3, 1) + "us" + fmt::F(pressure, 5, 1) + "mTr";
  title.replace(kStampAt, kTitleWidth - kStampAt,
                fmt::A(stamp, static_cast<int>(kTitleWidth - kStampAt)));
}

// A prompt with the current text and the request to accept it or type a new one; the
// answer typed.
std::string edit_prompt(Display& d, std::string_view label, const std::string& current,
                        std::string_view what) {
  d.write(" \n " + std::string(label) + current +
          "\n ------- press ENTER to accept or type in new " + std::string(what) + ":\n" +
          fmt::X(12));
  return typed_answer(d);
}

}  // namespace

std::string fid_file_bytes(const SpectrumStore& st, const FidSource& src) {
  const size_t k = static_cast<size_t>(src.slot);
  const int32_t n = std::clamp(src.npts, 0, MAXPTS);
  std::string out;
  out.reserve(kFidHeaderBytes + 4 * static_cast<size_t>(n));
  out += fmt::A(st.SAMPLE[k], static_cast<int>(kSampleWidth));
  out += fmt::I(n, 5);
  out += fmt::I(static_cast<int16_t>(src.NSKB), 5);
  out += fmt::I(static_cast<int16_t>(src.NSKE), 5);
  out += fmt::F(st.FPUMP[static_cast<size_t>(src.position)] - 5.0, 12, 5);
  out += fmt::F(25000.0, 10, 1);
  out += fmt::I(11, 3);
  out += fmt::E(static_cast<double>(src.xstep_us) * 1e-6, 10, 3);
  out += fmt::E(st.YSTEPK[k], 10, 3);
  out += fmt::I(st.NAVERK[k], 7);
  out += fmt::A(st.SPTITL[k], static_cast<int>(kCommentBytes));
  out += '\r';
  put_le<int16_t>(out, 0);
  out += '\r';
  put_le<float>(out, 25.0f);
  out += fmt::A(st.TMDATE[k], static_cast<int>(kDateWidth));
  for (int32_t i = 1; i <= n; ++i) put_le<int32_t>(out, src.IWORK[i]);
  return out;
}

bool WRIFID(Display& d, SpectrumStore& st, const std::string& dir, const FidSource& src) {
  const size_t k = static_cast<size_t>(src.slot);
  d.WCURSOR(1);
  d.WTXCOL(0);
  d.write(" \n_____S A V E   C U R R E N T   F I D" + std::string(44, '_') + "\n\n\n");

  std::string FIDNAM = st.FILNAM[static_cast<size_t>(src.position)] + ".fft";
  bool must_be_new = true;  // "NEW": the name must not be taken yet
  std::string path;
  // Settles the name; no file is created before the comment and the sample are known.
  for (;;) {
    path = full_path(dir, FIDNAM);
    const WriteTarget target = inspect_write_target(path);
    if (!(must_be_new && taken(path))) {
      if (target.problem.empty()) break;
      show_write_failure(d, path, target.problem);
      d.WCURSOR(0);
      return false;
    }
    // The name is taken. A raw record, or a file that cannot be replaced, needs another
    // name; any other file may be replaced when the user says so.
    d.write(" \n     The file:\n");
    d.WTXCOL(12);
    d.write("     " + FIDNAM + "\n");
    d.WTXCOL(0);
    std::string refused;
    if (has_spectral_signature(target.path)) {
      refused = "is a spectral file: the FID is never saved over one";
    } else if (!target.file_problem.empty()) {
      refused = "cannot be replaced: " + target.file_problem;
    }
    d.WBEEP(2000, 250);
    if (refused.empty()) {
      d.write(" \n     already exists.  OVERWRITE (Y/N)?  ");
      const std::string answer = typed_answer(d);
      const char c = answer.empty() ? ' ' : answer[0];
      if (c == 'Y' || c == 'y') {
        must_be_new = false;
        continue;
      }
      if (c != 'N' && c != 'n') {
        d.WCURSOR(0);
        return false;
      }
    } else {
      d.report("not saved over " + path + ": " + refused);
      d.write(" \n     " + refused + "\n");
    }
    std::string name;
    for (;;) {
      d.write("     New file name (or ENTER to exit):  ");
      name = trimmed(typed_answer(d));
      if (name.size() <= kAnswerWidth) break;
      // Never cut: a shortened name could be another file's.
      d.write("     A name of at most " + std::to_string(kAnswerWidth) + " characters, please.\n");
    }
    if (name.empty()) {
      d.WCURSOR(0);
      return false;
    }
    // A new name stays in the directory of the proposed one.
    const size_t slash = FIDNAM.rfind('/');
    FIDNAM = slash != std::string::npos && slash > 0 ? FIDNAM.substr(0, slash + 1) + name : name;
    must_be_new = true;
  }

  stamp_comment(st.SPTITL[k], st.DELAYK[k], st.RP[k][6]);
  const std::string comment = edit_prompt(d, " Comment:  ", st.SPTITL[k], "comment");
  if (!blank(comment)) st.SPTITL[k] = fmt::A(comment, static_cast<int>(kTitleWidth));
  std::string& sample = st.SAMPLE[k];
  if (sample.empty() || sample[0] == '\0') sample = std::string(kSampleWidth, ' ');
  sample = fmt::A(sample, static_cast<int>(kSampleWidth));
  const std::string typed = edit_prompt(d, "  Sample:  ", sample, "sample");
  const std::string first = fmt::A(typed, static_cast<int>(kSampleWidth));
  if (!blank(first)) sample = first;

  d.WCURSOR(0);
  std::string err;
  if (!write_file(path, fid_file_bytes(st, src), &err)) {
    show_write_failure(d, path, err);
    return false;
  }

  d.write(" \n Binary interferogram output written to:\n");
  d.WTXCOL(12);
  d.write(" " + FIDNAM + "\n\n\n");
  d.WTXCOL(0);
  d.write(" Press ENTER to continue   ");
  d.read_line();
  return true;
}

}  // namespace torve
