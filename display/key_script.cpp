#include "display/key_script.hpp"

#include <cctype>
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

// Handles the text between '<' and '>'; false if it names no key.
bool add_named(std::string_view inner, std::vector<KeyEvent>* out) {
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
    if (!add_named(inner, &events)) {
      if (err) {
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
