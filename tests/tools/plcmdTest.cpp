// plcmd.exe run for real against the main program's stand-in: output, exit code, and which move
// and copy messages reached the main program for which windows and desktops.
#include "MainStandIn.h"
#include "plWire.h"
#include "plcmdArgs.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// ---- The argument logic on its own

TEST(PlcmdArgs, DesktopArgument) {
  // Each text with the zero-based desktop ParseDesktop should give, or -1 where it must refuse it.
  // "all" in any letter case gives 9. Numbers too big for 32 bits are refused rather than wrapped:
  // 4294967298 taken modulo 2^32 would be 2.
  const struct {
    const char* text;
    int desktop;  // -1: refused
  } cases[] = {
      {"1", 0}, {"9", 8}, {"all", 9}, {"ALL", 9}, {"aLl", 9}, {"0", -1}, {"10", -1}, {"-1", -1},
      {"2x", -1}, {"x2", -1}, {"", -1}, {"al", -1}, {"4294967298", -1}, {"99999999999999999999", -1},
  };
  for (const auto& c : cases) {
    int desktop = -1;
    // The desktop is compared only when parsing succeeds, because its value after a refusal is not
    // pinned down.
    bool ok = ParseDesktop(c.text, &desktop);
    EXPECT_EQ(ok, c.desktop >= 0) << c.text;
    if (ok) {
      EXPECT_EQ(desktop, c.desktop) << c.text;
    }
  }
}

TEST(PlcmdArgs, TitlePattern) {
  const struct {
    const char* text;
    const char* match;
    bool prefix;
  } cases[] = {
      {"Untitled - Notepad", "Untitled - Notepad", false}, {"", "", false}, {"Note*", "Note", true},
      {"*", "", true}, {"a*b*", "a", true}, {"**", "", true},
  };
  // ParseTitle cuts the text at the first "*" and marks it as a prefix. For example, "a*b*"
  // becomes "a" with prefix set, and "**" becomes an empty prefix.
  for (const auto& c : cases) {
    TitlePattern p = ParseTitle(c.text);
    EXPECT_EQ(p.text, c.match) << c.text;
    EXPECT_EQ(p.prefix, c.prefix) << c.text;
  }
  // StartsWith is case-sensitive ("note" does not start with "Note"), and an empty prefix matches
  // an empty string.
  EXPECT_TRUE(StartsWith("Notepad", "Note"));
  EXPECT_TRUE(StartsWith("Note", "Note"));
  EXPECT_TRUE(StartsWith("", ""));
  EXPECT_FALSE(StartsWith("Not", "Note"));
  EXPECT_FALSE(StartsWith("note", "Note"));
}

// ---- plcmd.exe

std::string PlcmdPath() { return plt::BinPath("plcmd.exe"); }

struct PlcmdRun {
  int exit;
  std::string output;
};

// Quoting each argument keeps spaces and empty arguments, such as "" for the title, as separate
// arguments for plcmd.
PlcmdRun RunPlcmd(const std::vector<std::string>& args) {
  std::string cmd = "\"" + PlcmdPath() + "\"";
  for (const auto& a : args) cmd += " \"" + a + "\"";
  PlcmdRun run;
  run.exit = plt::RunAndCapture(cmd, &run.output);
  // Standard output is in text mode: lines end in CR LF.
  run.output.erase(std::remove(run.output.begin(), run.output.end(), '\r'), run.output.end());
  return run;
}

// Each line keeps its "\n", so a last line without one still differs from the same line with one.
// Sorting hides the order in which plcmd enumerates windows.
std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0, end;
  while ((end = text.find('\n', start)) != std::string::npos) {
    lines.push_back(text.substr(start, end - start + 1));
    start = end + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// The search skips a trailing "\n", but the substring is taken from the original text so the "\n"
// stays. For example, "a\nb\n" gives "b\n".
std::string LastLine(const std::string& text) {
  std::string body = text;
  if (!body.empty() && body.back() == '\n') body.pop_back();
  size_t at = body.rfind('\n');
  return text.substr(at == std::string::npos ? 0 : at + 1);
}

// The handle is cut to 32 bits, the same width as the registry DWORD. The output "0x" plus eight
// digits fits in the 16-char buffer.
std::string Hex(const char* format, HWND window) {
  char text[16];
  snprintf(text, sizeof(text), format, unsigned(reinterpret_cast<UINT_PTR>(window)));
  return text;
}

struct Case {
  std::vector<std::string> args;
  int exit;
  // Only the last line's position is checked, so plcmd may report found windows in any order.
  std::string output;  // lines in any order, but the count line (when any) last
  std::vector<std::pair<std::string, int>> moves, copies;  // window name, zero-based desktop
};

// 12 characters plus 4988 'x' make the title 5000 characters long, far beyond any 80-character
// limit.
const std::string kLongTitle = "PlcmdT Long " + std::string(4988, 'x');

// Top-level windows of the test process, by name, for plcmd to find.
class PlcmdTest : public ::testing::Test {
 protected:
  // Two windows share the title "PlcmdT Alpha" and differ only in visibility, so the cases can
  // tell exact-title matching (which takes hidden windows too) from prefix matching (which takes
  // visible ones only).
  void SetUp() override {
    Add("alpha", "PlcmdT Alpha", true);
    Add("alphaHidden", "PlcmdT Alpha", false);
    Add("beta", "PlcmdT Beta", true);
    Add("gammaHidden", "PlcmdT Gamma", false);
    Add("long", kLongTitle, true);
  }
  void TearDown() override {
    for (auto& w : windows_) DestroyWindow(w.second);
  }
  void Add(const std::string& name, const std::string& title, bool visible) {
    // STATIC windows with no parent are top-level, so plcmd's window search can see them.
    HWND w = CreateWindowExA(0, "STATIC", title.c_str(), WS_OVERLAPPED | (visible ? WS_VISIBLE : 0), 0, 0, 100, 50,
                             nullptr, nullptr, nullptr, nullptr);
    // A failed ASSERT here ends SetUp, and gtest then skips the test body.
    ASSERT_TRUE(w);
    windows_[name] = w;
  }
  // at() throws for a name that Add never registered.
  HWND W(const std::string& name) { return windows_.at(name); }

  // Replaces {P} by plcmd's argv[0], {X:name} and {x:name} by the window's handle as 0x%08X and
  // 0x%08x.
  std::string Expand(std::string text) {
    // "{P}" is replaced first, so the loop below only meets window placeholders.
    size_t at;
    while ((at = text.find("{P}")) != std::string::npos) text.replace(at, 3, PlcmdPath());
    while ((at = text.find('{')) != std::string::npos) {
      size_t end = text.find('}', at);
      const char* format = text[at + 1] == 'X' ? "0x%08X" : "0x%08x";
      // The name starts three characters after "{", past "X:" or "x:". For example, "{X:beta}"
      // with at=0 and end=7 gives the name "beta" and uppercase hex.
      text.replace(at, end - at + 1, Hex(format, W(text.substr(at + 3, end - at - 3))));
    }
    return text;
  }

  void CheckCases(MainStandIn& main, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      std::string label;
      for (const auto& a : c.args) label += "[" + a.substr(0, 40) + "] ";
      // Clearing before each run means only this run's messages are compared.
      main.ClearReceived();
      PlcmdRun run = RunPlcmd(c.args);
      std::string expected = Expand(c.output);
      EXPECT_EQ(run.exit, c.exit) << label;
      EXPECT_EQ(SortedLines(run.output), SortedLines(expected)) << label << "\n" << run.output;
      // Sorted lines check the content; this check also requires the count line to come last.
      EXPECT_EQ(LastLine(run.output), LastLine(expected)) << label;
      std::vector<std::string> sent;
      for (const auto& m : c.moves) sent.push_back(MainStandIn::MoveLine(W(m.first), m.second));
      for (const auto& m : c.copies) sent.push_back(MainStandIn::CopyLine(W(m.first), m.second));
      // The expected messages are built from handles and zero-based desktops, and compared in any
      // order.
      EXPECT_EQ(Sorted(main.Received()), Sorted(sent)) << label;
    }
  }

  std::map<std::string, HWND> windows_;
};

std::vector<std::pair<std::string, int>> AllDesktops(const std::string& name) {
  std::vector<std::pair<std::string, int>> v;
  // One entry for each desktop from 0 to PL_MAX_DESKTOPS - 1, matching the expected messages for
  // "copy all".
  for (int d = 0; d < PL_MAX_DESKTOPS; ++d) v.push_back({name, d});
  return v;
}

TEST_F(PlcmdTest, OperationsAgainstTheRunningMainProgram) {
  MainStandIn main;
  ASSERT_TRUE(main.Started());
  // 4990 characters plus "*" form a prefix that still matches only the long window.
  const std::string longPrefix = kLongTitle.substr(0, 4990) + "*";
  // This title is longer than any window's and matches none, so it checks that plcmd echoes it
  // back in full.
  const std::string missing(6000, 'm');
  std::string copiedAll;
  // Copy reports print the handle in lowercase hex and count desktops 1 to 9.
  for (int d = 1; d <= 9; ++d) copiedAll += "Copied window {x:beta} to desktop " + std::to_string(d) + "\n";
  const std::vector<Case> cases = {
      // Operation any case; desktops 1-9 become 0-8.
      {{"move", "2", "PlcmdT Beta"}, 0,
       "Moved window {X:beta} to desktop 2\n{P}: 1 window(s) moved/copied\n", {{"beta", 1}}, {}},
      {{"COPY", "9", "PlcmdT Beta"}, 0,
       "Copied window {X:beta} to desktop 9\n{P}: 1 window(s) moved/copied\n", {}, {{"beta", 8}}},
      // An exact title takes hidden windows too; a prefix only visible ones.
      {{"MoVe", "1", "PlcmdT Alpha"}, 0,
       "Moved window {X:alpha} to desktop 1\nMoved window {X:alphaHidden} to desktop 1\n"
       "{P}: 2 window(s) moved/copied\n",
       {{"alpha", 0}, {"alphaHidden", 0}}, {}},
      {{"move", "1", "PlcmdT Alpha*"}, 0,
       "Moved window {X:alpha} to desktop 1\n{P}: 1 window(s) moved/copied\n", {{"alpha", 0}}, {}},
      {{"copy", "4", "PlcmdT Gamma"}, 0,
       "Copied window {X:gammaHidden} to desktop 4\n{P}: 1 window(s) moved/copied\n", {}, {{"gammaHidden", 3}}},
      {{"copy", "4", "PlcmdT Gamma*"}, 0, "{P}: 0 window(s) moved/copied\n", {}, {}},
      // Everything from the first "*" on is cut off.
      {{"move", "3", "PlcmdT *ignored*"}, 0,
       "Moved window {X:alpha} to desktop 3\nMoved window {X:beta} to desktop 3\n"
       "Moved window {X:long} to desktop 3\n{P}: 3 window(s) moved/copied\n",
       {{"alpha", 2}, {"beta", 2}, {"long", 2}}, {}},
      // Overlong titles, exact and as a prefix far beyond the first 80 characters.
      {{"move", "5", kLongTitle}, 0, "Moved window {X:long} to desktop 5\n{P}: 1 window(s) moved/copied\n",
       {{"long", 4}}, {}},
      {{"move", "5", longPrefix}, 0, "Moved window {X:long} to desktop 5\n{P}: 1 window(s) moved/copied\n",
       {{"long", 4}}, {}},
      {{"move", "6", kLongTitle + "y*"}, 0, "{P}: 0 window(s) moved/copied\n", {}, {}},
      // Nothing found.
      {{"move", "5", "PlcmdT Nothing"}, 0, "Window 'PlcmdT Nothing' not found\n{P}: 0 window(s) moved/copied\n", {}, {}},
      {{"move", "5", missing}, 0, "Window '" + missing + "' not found\n{P}: 0 window(s) moved/copied\n", {}, {}},
      {{"move", "5", ""}, 0, "Window '' not found\n{P}: 0 window(s) moved/copied\n", {}, {}},
      // "all": copying goes to each of the nine desktops; moving is refused per window.
      {{"copy", "all", "PlcmdT Beta"}, 0, copiedAll + "{P}: 1 window(s) moved/copied\n", {}, AllDesktops("beta")},
      {{"move", "ALL", "PlcmdT Beta"}, 0,
       "Failed to move/copy window PlcmdT Beta to desktop 9\n{P}: 0 window(s) moved/copied\n", {}, {}},
      {{"move", "all", "PlcmdT B*"}, 0,
       "Failed to move/copy window PlcmdT B* to desktop 9\n{P}: 0 window(s) moved/copied\n", {}, {}},
      // Refused arguments: nothing is sent. The operation is checked before the desktop.
      {{"jump", "2", "PlcmdT Beta"}, 3, "{P}: Unknown operation 'jump'\n", {}, {}},
      {{"", "2", "PlcmdT Beta"}, 3, "{P}: Unknown operation ''\n", {}, {}},
      {{"jump", "0", "PlcmdT Beta"}, 3, "{P}: Unknown operation 'jump'\n", {}, {}},
      {{"move", "0", "PlcmdT Beta"}, 4, "{P}: Invalid desktop '0'\n", {}, {}},
      {{"copy", "10", "PlcmdT Beta"}, 4, "{P}: Invalid desktop '10'\n", {}, {}},
      {{"move", "x", "PlcmdT Beta"}, 4, "{P}: Invalid desktop 'x'\n", {}, {}},
      {{"move", "", "PlcmdT Beta"}, 4, "{P}: Invalid desktop ''\n", {}, {}},
      {{"move", "-1", "PlcmdT Beta"}, 4, "{P}: Invalid desktop '-1'\n", {}, {}},
      {{"move", "2x", "PlcmdT Beta"}, 4, "{P}: Invalid desktop '2x'\n", {}, {}},
  };
  CheckCases(main, cases);
}

// An empty prefix matches every visible top-level window, including other programs' windows. For
// that reason the test checks its own windows by name and checks every received handle for
// visibility, rather than comparing exact lists.
TEST_F(PlcmdTest, StarAloneTakesEveryVisibleWindowAndOnlyThose) {
  MainStandIn main;
  ASSERT_TRUE(main.Started());
  PlcmdRun run = RunPlcmd({"copy", "2", "*"});
  EXPECT_EQ(run.exit, 0);
  std::vector<std::string> received = main.Received();
  for (const char* name : {"alpha", "beta", "long"})
    EXPECT_EQ(std::count(received.begin(), received.end(), MainStandIn::CopyLine(W(name), 1)), 1) << name;
  for (const char* name : {"alphaHidden", "gammaHidden"})
    EXPECT_EQ(std::count(received.begin(), received.end(), MainStandIn::CopyLine(W(name), 1)), 0) << name;
  for (const auto& line : received) {
    HWND w = nullptr;
    // Each received line must parse to a handle sent to desktop 1, the zero-based form of "2".
    ASSERT_EQ(sscanf(line.c_str(), "2007 %p 1", reinterpret_cast<void**>(&w)), 1) << line;
    EXPECT_TRUE(IsWindowVisible(w)) << line;
  }
  EXPECT_EQ(LastLine(run.output), PlcmdPath() + ": " + std::to_string(received.size()) + " window(s) moved/copied\n");
}

TEST_F(PlcmdTest, RefusalsOfTheMainProgramAreReported) {
  MainStandIn::Options refusing;
  refusing.reply = 7;
  MainStandIn main(refusing);
  ASSERT_TRUE(main.Started());
  std::string copiedAll;
  for (int d = 1; d <= 9; ++d)
    copiedAll += "Failed to move/copy window {x:beta} to desktop " + std::to_string(d) + " (error 7)\n";
  // A refused move is still sent once, then reported twice: with the main program's error code,
  // and as a failure against the title.
  const std::vector<Case> cases = {
      {{"move", "2", "PlcmdT Beta"}, 0,
       "Failed to move/copy window {x:beta} to desktop 2 (error 7)\n"
       "Failed to move/copy window PlcmdT Beta to desktop 1\n{P}: 0 window(s) moved/copied\n",
       {{"beta", 1}}, {}},
      // Copying to all desktops counts the window whatever each desktop answered.
      {{"copy", "all", "PlcmdT Beta"}, 0, copiedAll + "{P}: 1 window(s) moved/copied\n", {}, AllDesktops("beta")},
  };
  CheckCases(main, cases);
}

// With zero, one or two arguments, plcmd prints the usage text and exits with 1, without checking
// anything else.
TEST(Plcmd, UsageWithFewerThanThreeArguments) {
  const std::string p = PlcmdPath();
  const std::string usage = p + ": Performs Plurana operations\n" + "Syntax: " + p +
                            " <Operation [MOVE|COPY]> <Desktop [[1-9]|ALL]> <Window Title>\n" + "    eg: " + p +
                            " move 2 \"Untitled - Notepad\"\n" + "         Move Notepad to Desktop 2\n";
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"move"}, {"move", "2"}}) {
    PlcmdRun run = RunPlcmd(args);
    EXPECT_EQ(run.exit, 1) << args.size();
    EXPECT_EQ(run.output, usage) << args.size();
  }
}

TEST(Plcmd, MainProgramNotRunning) {
  // The test requires that no main window with this title exists, or the exit code 5 could not be
  // observed.
  ASSERT_EQ(FindWindowA(nullptr, PL_MAIN_WINDOW_TITLE), nullptr);
  PlcmdRun run = RunPlcmd({"move", "2", "PlcmdT Beta"});
  EXPECT_EQ(run.exit, 5);
  EXPECT_EQ(run.output, PlcmdPath() + ": Plurana is not started\n");
  // The arguments are checked first.
  run = RunPlcmd({"move", "0", "PlcmdT Beta"});
  EXPECT_EQ(run.exit, 4);
  EXPECT_EQ(run.output, PlcmdPath() + ": Invalid desktop '0'\n");
}

}  // namespace
