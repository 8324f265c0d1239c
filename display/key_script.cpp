#include "display/key_script.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

namespace torve {

namespace {

constexpr int kPrefixFunction = 0;  // keypad and function keys
constexpr int kPrefixGrey = 224;    // grey navigation keys

struct NamedKey {
  const char* name;
  int prefix;  // -1: a plain key of one byte
  int code;
};

constexpr NamedKey kNamedKeys[] = {
    {"ENTER", -1, 13},
    {"ESC", -1, 27},
    {"TAB", -1, 9},
    {"BS", -1, 8},
    {"HOME", kPrefixGrey, 71},
    {"UP", kPrefixGrey, 72},
    {"PGUP", kPrefixGrey, 73},
    {"LEFT", kPrefixGrey, 75},
    {"RIGHT", kPrefixGrey, 77},
    {"END", kPrefixGrey, 79},
    {"DOWN", kPrefixGrey, 80},
    {"PGDN", kPrefixGrey, 81},
    {"INS", kPrefixGrey, 82},
    {"DEL", kPrefixGrey, 83},
    {"KP-HOME", kPrefixFunction, 71},
    {"KP-UP", kPrefixFunction, 72},
    {"KP-PGUP", kPrefixFunction, 73},
    {"KP-LEFT", kPrefixFunction, 75},
    {"KP-RIGHT", kPrefixFunction, 77},
    {"KP-END", kPrefixFunction, 79},
    {"KP-DOWN", kPrefixFunction, 80},
    {"KP-PGDN", kPrefixFunction, 81},
    {"KP-INS", kPrefixFunction, 82},
    {"KP-DEL", kPrefixFunction, 83},
    {"F1", kPrefixFunction, 59},
    {"F2", kPrefixFunction, 60},
    {"F3", kPrefixFunction, 61},
    {"F4", kPrefixFunction, 62},
    {"F5", kPrefixFunction, 63},
    {"F6", kPrefixFunction, 64},
    {"F7", kPrefixFunction, 65},
    {"F8", kPrefixFunction, 66},
    {"F9", kPrefixFunction, 67},
    {"F10", kPrefixFunction, 68},
    {"F11", kPrefixFunction, 133},
    {"F12", kPrefixFunction, 134},
};

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& ch : u) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return u;
}

void push_byte(std::vector<KeyEvent>* out, int b) {
  KeyEvent e;
  e.kind = KeyEvent::Kind::kByte;
  e.byte = b;
  out->push_back(e);
}

bool valid_snap_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char ch : name) {
    unsigned char u = static_cast<unsigned char>(ch);
    if (!(std::isalnum(u) || ch == '-' || ch == '_' || ch == '.')) return false;
  }
  return true;
}

void push_pointer(std::vector<KeyEvent>* out, const Pointer& p) {
  KeyEvent e;
  e.kind = KeyEvent::Kind::kPointer;
  e.pointer = p;
  out->push_back(e);
}

// Pixel coordinates and wheel steps beyond these are no place in any window.
constexpr long kMaxCoordinate = 100000;
constexpr long kMaxSteps = 1000;

// The blank-separated whole numbers of `text`; false if any is not one (a sign is allowed
// only where `signed_first` and only on the first).
bool read_numbers(std::string_view text, bool signed_first, std::vector<long>* out) {
  out->clear();
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    size_t j = i;
    if ((text[j] == '-' || text[j] == '+') && signed_first && out->empty()) ++j;
    const size_t digits = j;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    if (j == digits || j - digits > 6 || (j < text.size() && text[j] != ' ')) return false;
    out->push_back(std::strtol(std::string(text.substr(i, j - i)).c_str(), nullptr, 10));
    i = j;
  }
  return true;
}

// A pointer name: the word, then its numbers. False when `inner` names no pointer event,
// and also (with *bad set) when it does but its numbers do not fit.
bool add_pointer(std::string_view inner, std::vector<KeyEvent>* out, bool* bad) {
  const size_t blank = inner.find(' ');
  if (blank == std::string_view::npos) return false;
  const std::string word = upper(inner.substr(0, blank));
  struct Form {
    const char* word;
    Pointer::Kind kind;
    size_t count;  // numbers it takes
    bool steps;    // the first number is a signed wheel step count
  };
  static const Form kForms[] = {
      {"CLICK", Pointer::Kind::kClick, 2, false},
      {"DCLICK", Pointer::Kind::kDoubleClick, 2, false},
      {"RCLICK", Pointer::Kind::kRightClick, 2, false},
      {"WHEEL", Pointer::Kind::kWheel, 3, true},
      {"SWHEEL", Pointer::Kind::kWheel, 3, true},
      {"DRAG", Pointer::Kind::kDrag, 4, false},
  };
  const Form* form = nullptr;
  for (const Form& f : kForms) {
    if (word == f.word) form = &f;
  }
  if (form == nullptr) return false;
  std::vector<long> n;
  *bad = !read_numbers(inner.substr(blank + 1), form->steps, &n) || n.size() != form->count;
  size_t at = 0;
  if (!*bad && form->steps) {
    *bad = n[0] == 0 || std::labs(n[0]) > kMaxSteps;
    at = 1;
  }
  for (size_t k = at; !*bad && k < n.size(); ++k) *bad = n[k] > kMaxCoordinate;
  if (*bad) return false;
  Pointer p;
  p.kind = form->kind;
  if (form->kind == Pointer::Kind::kDrag) {
    p.x0 = static_cast<int>(n[0]);
    p.y0 = static_cast<int>(n[1]);
    p.first = p.last = true;
  }
  p.x = static_cast<int>(n[n.size() - 2]);
  p.y = static_cast<int>(n[n.size() - 1]);
  if (form->steps) {
    p.steps = static_cast<int>(n[0]);
    p.shift = word == "SWHEEL";
  }
  if (form->kind == Pointer::Kind::kDoubleClick) {
    Pointer first = p;
    first.kind = Pointer::Kind::kClick;
    push_pointer(out, first);
  }
  push_pointer(out, p);
  return true;
}

// Handles the text between '<' and '>'; false if it names no key. *bad tells a pointer
// name whose numbers do not fit.
bool add_named(std::string_view inner, std::vector<KeyEvent>* out, bool* bad) {
  if (inner == "lt") {
    push_byte(out, '<');
    return true;
  }
  if (inner.size() > 5 && inner.substr(0, 5) == "snap ") {
    std::string_view name = inner.substr(5);
    if (!valid_snap_name(name)) return false;
    KeyEvent e;
    e.kind = KeyEvent::Kind::kSnap;
    e.name = std::string(name);
    out->push_back(e);
    return true;
  }
  if (inner.size() == 3 && (inner[0] == 'C' || inner[0] == 'c') && inner[1] == '-' &&
      std::isalpha(static_cast<unsigned char>(inner[2]))) {
    push_byte(out, std::tolower(static_cast<unsigned char>(inner[2])) - 'a' + 1);
    return true;
  }
  if (add_pointer(inner, out, bad) || *bad) return !*bad;
  const std::string u = upper(inner);
  for (const NamedKey& k : kNamedKeys) {
    if (u == k.name) {
      if (k.prefix >= 0) push_byte(out, k.prefix);
      push_byte(out, k.code);
      return true;
    }
  }
  return false;
}

}  // namespace

bool parse_key_script(std::string_view script, std::vector<KeyEvent>* out, std::string* err) {
  std::vector<KeyEvent> events;
  size_t i = 0;
  while (i < script.size()) {
    const char ch = script[i];
    if (ch == '\n' || ch == '\r') {
      ++i;
      continue;
    }
    const unsigned char u = static_cast<unsigned char>(ch);
    if (u == 0 || u >= 128) {
      // The keyboard gives no such key, and bytes 0 and 224 would be read as the prefix
      // of an extended key, swallowing the key after them.
      if (err) {
        *err = "key script: character outside ASCII (byte " + std::to_string(u) + ") at position " +
               std::to_string(i + 1);
      }
      return false;
    }
    if (ch != '<') {
      push_byte(&events, u);
      ++i;
      continue;
    }
    const size_t close = script.find('>', i + 1);
    if (close == std::string_view::npos) {
      if (err) {
        *err = "key script: \"<\" without a closing \">\" at position " + std::to_string(i + 1) +
               " (write <lt> for the key \"<\")";
      }
      return false;
    }
    const std::string_view inner = script.substr(i + 1, close - i - 1);
    bool bad = false;
    if (!add_named(inner, &events, &bad)) {
      if (err && bad) {
        *err = "key script: <" + std::string(inner.substr(0, std::min<size_t>(inner.size(), 40))) +
               "> at position " + std::to_string(i + 1) +
               ": the pointer needs whole numbers: X Y from the top left (0 to 100000), wheel "
               "steps N from -1000 to 1000 other than 0, a drag X1 Y1 X2 Y2";
      } else if (err) {
        // A long name is cut in the message: the position finds it in the script.
        constexpr size_t kShown = 40;
        const std::string shown = inner.size() <= kShown
                                      ? std::string(inner)
                                      : std::string(inner.substr(0, kShown)) + "...";
        *err = "key script: unknown key name <" + shown + "> at position " + std::to_string(i + 1);
      }
      return false;
    }
    i = close + 1;
  }
  *out = std::move(events);
  return true;
}

}  // namespace torve
