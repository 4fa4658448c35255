// The stored form of desktop passwords: its shape, its stability, and what it tells apart.
#include "PLDeskPassword.h"
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

bool UpperHex(const std::string& s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

TEST(PasswordTransform, StoredFormIsTwiceTheLengthInUpperCaseHex) {
  const std::string cases[] = {"", "a", "Sesame42", "with space and punctuation!?", "\xE9t\xE9\xFF\x01",
                               std::string(1023, 'x')};
  for (const std::string& text : cases) {
    std::string stored = TransformPassword(text);
    EXPECT_EQ(stored.size(), 2 * text.size()) << text.substr(0, 20);
    EXPECT_TRUE(UpperHex(stored)) << stored.substr(0, 40);
    EXPECT_EQ(stored, TransformPassword(text)) << "deterministic";
  }
}

// Forms already stored in users' registries must keep matching: the transform never changes.
TEST(PasswordTransform, KnownFormsStayTheSame) {
  EXPECT_EQ(TransformPassword("Sesame42"), "A36B95F96173D159");
  EXPECT_EQ(TransformPassword("a"), "36");
}

TEST(PasswordTransform, EveryCharacterAtEveryPlaceGivesItsOwnByte) {
  // One substitution per position: different characters in one place never share a byte, so
  // passwords of equal length that differ anywhere have different stored forms.
  for (size_t place : {size_t(0), size_t(1), size_t(34), size_t(35), size_t(300)}) {
    std::set<std::string> bytes;
    for (int c = 1; c < 256; ++c) {
      std::string text(place + 1, 'k');
      text[place] = char(c);
      bytes.insert(TransformPassword(text).substr(2 * place));
    }
    EXPECT_EQ(bytes.size(), 255u) << "place " << place;
  }
}

TEST(PasswordTransform, MatchingIsExactAndCaseSensitive) {
  const std::string stored = TransformPassword("Sesame42");
  struct Case {
    const char* typed;
    bool matches;
  } cases[] = {{"Sesame42", true}, {"sesame42", false}, {"SESAME42", false}, {"Sesame4", false},
               {"Sesame42 ", false}, {"", false}};
  for (const Case& c : cases) EXPECT_EQ(PasswordMatches(c.typed, stored), c.matches) << c.typed;
  EXPECT_TRUE(PasswordMatches("", "")) << "no password: the empty text matches the empty form";
  EXPECT_FALSE(PasswordMatches("Sesame42", "a36b95f96173d159")) << "stored forms compare case-sensitively";
}

}  // namespace

namespace {

// Slots without settings of their own (global 9, start-up 10) are asked about at shutdown: they
// have no password and pass without a dialog, as do indexes out of range.
TEST(DesktopPasswordCheck, SlotsWithoutAPasswordPassWithoutADialog) {
  Settings settings;
  for (auto& d : settings.desktops) d.password = TransformPassword("x");
  settings.desktops[4].password.clear();
  int boxes = 0;
  CPLDeskPassword passwords(settings, [&](const char*, const char*, UINT, HWND) { return ++boxes, IDOK; });
  for (int d : {4, 9, 10, -1, 1000}) {
    EXPECT_FALSE(passwords.HasPassword(d)) << d;
    EXPECT_TRUE(passwords.VerifyDesktopPassword(d, nullptr)) << d;
  }
  EXPECT_TRUE(passwords.HasPassword(0));
  EXPECT_EQ(boxes, 0);
}

}  // namespace
