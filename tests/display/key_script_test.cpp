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
      // Pointer names whose numbers do not fit.
      {"<click 10>", "<click 10> at position 1"},  // a number missing
      {"x<click 10 20 30>", "at position 2"},      // one too many
      {"<click -1 20>", "at position 1"},          // above or left of the window
      {"<click 10 2o>", "at position 1"},          // not a number
      {"<wheel 0 10 20>", "at position 1"},        // no step
      {"<wheel 1001 10 20>", "at position 1"},     // more steps than a wheel turns
      {"<drag 1 2 3>", "at position 1"},           // a drag needs both points
      {"<click 100001 5>", "at position 1"},       // beyond any window
      {"<click 1.5 2>", "at position 1"},          // whole pixels only
      {"ab<dclick>", "<dclick> at position 3"},    // no numbers at all: no name
  };
  for (const ErrorCase& c : cases) {
    std::vector<KeyEvent> ev{KeyEvent{}};
    std::string err;
    EXPECT_FALSE(parse_key_script(c.script, &ev, &err)) << c.script;
    EXPECT_NE(err.find(c.fragment), std::string::npos) << c.script << " -> " << err;
    EXPECT_EQ(ev.size(), 1u) << "output untouched on error";
  }
}

TEST(KeyScript, PointerNamesGiveTheirEventsInTheirPlace) {
  std::vector<KeyEvent> ev;
  std::string err;
  ASSERT_TRUE(parse_key_script(
      "a<click 10 20><RCLICK 0 539><wheel -3 400 300><swheel +2 1 2><drag 5 6 700 8><snap s>b", &ev,
      &err))
      << err;
  ASSERT_EQ(ev.size(), 8u);
  EXPECT_EQ(ev[0].byte, 'a');
  EXPECT_EQ(ev[7].byte, 'b');
  EXPECT_EQ(ev[6].kind, KeyEvent::Kind::kSnap);
  std::vector<std::string> texts;
  for (int i = 1; i <= 5; ++i) {
    ASSERT_EQ(ev[i].kind, KeyEvent::Kind::kPointer) << i;
    texts.push_back(pointer_text(ev[i].pointer));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"click 10 20", "rclick 0 539", "wheel -3 400 300",
                                             "swheel 2 1 2", "drag 5 6 700 8"}));
  const Pointer& w = ev[3].pointer;
  EXPECT_EQ(w.kind, Pointer::Kind::kWheel);
  EXPECT_EQ(w.steps, -3);
  EXPECT_FALSE(w.shift);
  EXPECT_TRUE(ev[4].pointer.shift);
  // A drag from a script is whole: its first event is also its last.
  const Pointer& d = ev[5].pointer;
  EXPECT_EQ(d.kind, Pointer::Kind::kDrag);
  EXPECT_TRUE(d.first);
  EXPECT_TRUE(d.last);
  EXPECT_EQ(d.x0, 5);
  EXPECT_EQ(d.y0, 6);
  EXPECT_EQ(d.x, 700);
  EXPECT_EQ(d.y, 8);
}

TEST(KeyScript, DoubleClickIsAClickThenTheDoubleClick) {
  // As in the window: the first press and release is a click of its own.
  std::vector<KeyEvent> ev;
  std::string err;
  ASSERT_TRUE(parse_key_script("<dclick 12 34>", &ev, &err)) << err;
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(pointer_text(ev[0].pointer), "click 12 34");
  EXPECT_EQ(pointer_text(ev[1].pointer), "dclick 12 34");
}

}  // namespace
}  // namespace torve
