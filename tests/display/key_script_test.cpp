#include "display/key_script.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace torve {
namespace {

std::vector<int> bytes_of(const std::vector<KeyEvent>& events) {
  std::vector<int> b;
  for (const KeyEvent& e : events) {
    if (e.kind == KeyEvent::Kind::kByte) b.push_back(e.byte);
  }
  return b;
}

struct ScriptCase {
  const char* script;
  std::vector<int> bytes;
};

TEST(KeyScript, KeysAndNamesGiveTheirBytes) {
  const ScriptCase cases[] = {
      {"aZ 9", {'a', 'Z', ' ', '9'}},
      {"<ENTER><ESC><TAB><BS>", {13, 27, 9, 8}},
      {"<HOME><UP><PGUP><LEFT>", {224, 71, 224, 72, 224, 73, 224, 75}},
      {"<RIGHT><END><DOWN><PGDN>", {224, 77, 224, 79, 224, 80, 224, 81}},
      {"<INS><DEL>", {224, 82, 224, 83}},
      {"<KP-HOME>", {0, 71}},
      {"<F1><F9><F10>", {0, 59, 0, 67, 0, 68}},
      {"<F11><F12>", {0, 133, 0, 134}},
      {"<C-a><C-l><C-Z>", {1, 12, 26}},
      {"<lt>x<lt>", {'<', 'x', '<'}},
      {"a\nb\r\nc", {'a', 'b', 'c'}},  // line ends in a file are not keys
      {"<enter>", {13}},               // names in either case
      {"", {}},
      {">", {'>'}},
  };
  for (const ScriptCase& c : cases) {
    std::vector<KeyEvent> ev;
    std::string err;
    ASSERT_TRUE(parse_key_script(c.script, &ev, &err)) << c.script << ": " << err;
    EXPECT_EQ(bytes_of(ev), c.bytes) << c.script;
  }
}

TEST(KeyScript, NulByteIsNoKey) {
  std::vector<KeyEvent> ev;
  std::string err;
  EXPECT_FALSE(parse_key_script(std::string_view("a\0b", 3), &ev, &err));
  EXPECT_NE(err.find("byte 0) at position 2"), std::string::npos) << err;
  EXPECT_TRUE(ev.empty());
}

TEST(KeyScript, SnapshotsKeepTheirPlaceWithoutConsumingAKey) {
  std::vector<KeyEvent> ev;
  std::string err;
  ASSERT_TRUE(parse_key_script("a<snap title_1><ENTER><snap end.2>", &ev, &err)) << err;
  ASSERT_EQ(ev.size(), 4u);
  EXPECT_EQ(ev[0].kind, KeyEvent::Kind::kByte);
  EXPECT_EQ(ev[1].kind, KeyEvent::Kind::kSnap);
  EXPECT_EQ(ev[1].name, "title_1");
  EXPECT_EQ(ev[2].byte, 13);
  EXPECT_EQ(ev[3].kind, KeyEvent::Kind::kSnap);
  EXPECT_EQ(ev[3].name, "end.2");
}

struct ErrorCase {
  const char* script;
  const char* fragment;  // part of the message: the name and its position
};

TEST(KeyScript, ErrorsNameTheProblemAndItsPosition) {
  const ErrorCase cases[] = {
      {"ab<FOO>", "<FOO> at position 3"},
      {"<ENTER><F13>", "<F13> at position 8"},
      {"x<C-1>", "<C-1> at position 2"},
      {"<snap >", "position 1"},
      {"<snap ../up>", "position 1"},
      {"abc<ENTER", "position 4"},
      {"<>", "position 1"},
      {"ab\xC3\xA9", "byte 195) at position 3"},  // a UTF-8 letter is no key
      {"x\xE0H", "byte 224) at position 2"},      // would pose as an extended-key prefix
  };
  for (const ErrorCase& c : cases) {
    std::vector<KeyEvent> ev{KeyEvent{}};
    std::string err;
    EXPECT_FALSE(parse_key_script(c.script, &ev, &err)) << c.script;
    EXPECT_NE(err.find(c.fragment), std::string::npos) << c.script << " -> " << err;
    EXPECT_EQ(ev.size(), 1u) << "output untouched on error";
  }
}

}  // namespace
}  // namespace torve
