// CReg against Wine's registry, under a test-only key that each test removes again.
#include "Reg.h"
#include "plWire.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <thread>

// Declared here so that SetUp and TearDown can remove the whole test key in one call.
extern "C" LSTATUS WINAPI RegDeleteTreeA(HKEY key, LPCSTR subKey);

namespace {

const char* const kTestKey = PL_REG_ROOT "\\SupportTest";

// Opens read-only without creating anything, unlike a default CReg, so checking for a key cannot
// bring it into being.
bool KeyExists(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// The raw stored bytes of a value, straight from the registry.
bool RawValue(const char* name, std::string* data, DWORD* type) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kTestKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  char buffer[4096];
  DWORD size = sizeof(buffer);
  LONG rc = RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return false;
  data->assign(buffer, size);
  return true;
}

class RegTest : public ::testing::Test {
 protected:
  // Also removes leftovers of an aborted run. TearDown then checks that the key is really gone.
  void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey); }
  void TearDown() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey);
    EXPECT_FALSE(KeyExists(kTestKey));
  }
};

TEST_F(RegTest, OpeningAMissingKeyCreatesItUnlessTold) {
  {
    // With Missing::Fail the key is not created, every call returns false, and output arguments
    // keep their values (value stays 5).
    CReg fail(kTestKey, HKEY_CURRENT_USER, KEY_ALL_ACCESS, CReg::Missing::Fail);
    EXPECT_FALSE(fail.IsOpen());
    EXPECT_FALSE(KeyExists(kTestKey));
    DWORD value = 5;
    EXPECT_FALSE(fail.ReadDword("x", value));
    EXPECT_FALSE(fail.WriteDword("x", 1));
    EXPECT_FALSE(fail.WriteString("x", "text"));
    EXPECT_FALSE(fail.DeleteSubKeyTree("x"));
    std::vector<std::string> names;
    EXPECT_FALSE(fail.EnumBinaryValueNames(names));
    EXPECT_EQ(value, 5u);
  }
  {
    // The default constructor creates the missing key, and path() returns the path as given. Open
    // hands out an HKEY the caller must close.
    CReg reg(kTestKey);
    EXPECT_TRUE(reg.IsOpen());
    EXPECT_EQ(reg.path(), kTestKey);
  }
  EXPECT_TRUE(KeyExists(kTestKey));
  HKEY key = nullptr;
  CReg other(kTestKey);
  EXPECT_EQ(other.Open(kTestKey, HKEY_CURRENT_USER, &key, KEY_READ), ERROR_SUCCESS);
  RegCloseKey(key);
}

// Only REG_DWORD data of exactly 4 bytes is accepted. A 4-byte REG_BINARY fails on type, and a
// 2-byte REG_DWORD fails on size. The DWORD, int and unsigned overloads all keep the default 1 on
// failure.
TEST_F(RegTest, ReadDwordAcceptsOnlyAFourByteDwordAndOtherwiseKeepsTheDefault) {
  CReg reg(kTestKey);
  const BYTE two[2] = {1, 2};
  const BYTE eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const DWORD four = 0x01020304;
  ASSERT_TRUE(reg.WriteDword("dword", 42));
  ASSERT_TRUE(reg.WriteString("string", "1"));
  ASSERT_TRUE(reg.SetValue("binary2", two, sizeof(two), REG_BINARY));
  ASSERT_TRUE(reg.SetValue("binary8", eight, sizeof(eight), REG_BINARY));
  ASSERT_TRUE(reg.SetValue("binary4", &four, sizeof(four), REG_BINARY));
  ASSERT_TRUE(reg.SetValue("shortdword", two, sizeof(two), REG_DWORD));
  struct Case {
    const char* name;
    BOOL ok;
    DWORD result;
  } cases[] = {
      {"dword", TRUE, 42},   {"missing", FALSE, 1}, {"string", FALSE, 1},     {"binary2", FALSE, 1},
      {"binary8", FALSE, 1}, {"binary4", FALSE, 1}, {"shortdword", FALSE, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD value = 1;
    int asInt = 1;
    unsigned asUnsigned = 1;
    EXPECT_EQ(reg.ReadDword(c.name, value), c.ok);
    EXPECT_EQ(reg.ReadDword(c.name, asInt), c.ok);
    EXPECT_EQ(reg.ReadDword(c.name, asUnsigned), c.ok);
    EXPECT_EQ(value, c.result);
    EXPECT_EQ(DWORD(asInt), c.result);
    EXPECT_EQ(asUnsigned, c.result);
  }
}

TEST_F(RegTest, StringsAreStoredWithoutTerminatorAndReadBackWhole) {
  CReg reg(kTestKey);
  std::string data;
  DWORD type = 0;
  ASSERT_TRUE(reg.WriteString("plain", "c:\\logs\\pl.log"));
  ASSERT_TRUE(RawValue("plain", &data, &type));
  // Written without terminator (Wine's registry adds one to REG_SZ data on its own).
  EXPECT_TRUE(data == "c:\\logs\\pl.log" || data == std::string("c:\\logs\\pl.log", 15)) << data;
  EXPECT_EQ(type, DWORD(REG_SZ));
  // A length of 3 stores only "abc". A length of 0, as in the REG_EXPAND_SZ call, stores the whole
  // string.
  ASSERT_TRUE(reg.WriteString("prefix", "abcdef", 3));
  ASSERT_TRUE(reg.WriteString("framework", std::string("from std::string")));
  ASSERT_TRUE(reg.WriteString("expand", "%TEMP%\\x", 0, REG_EXPAND_SZ));

  std::string value = "preset";
  EXPECT_TRUE(reg.ReadString("plain", value, &type));
  EXPECT_EQ(value, "c:\\logs\\pl.log");
  EXPECT_EQ(type, DWORD(REG_SZ));
  EXPECT_TRUE(reg.ReadString("prefix", value));
  EXPECT_EQ(value, "abc");
  EXPECT_TRUE(reg.ReadString("framework", value));
  EXPECT_EQ(value, "from std::string");
  EXPECT_TRUE(reg.ReadString("expand", value, &type));
  EXPECT_EQ(value, "%TEMP%\\x");
  EXPECT_EQ(type, DWORD(REG_EXPAND_SZ));
}

// Empty and terminator-only values succeed but leave the preset. kMaxString characters still fit,
// and one more fails. DWORD, binary and missing values fail, and a missing one sets the type to 0.
TEST_F(RegTest, ReadStringKeepsThePresetForEmptyMissingOversizedOrNonStringValues) {
  CReg reg(kTestKey);
  ASSERT_TRUE(reg.SetValue("empty", "", 0, REG_SZ));
  ASSERT_TRUE(reg.SetValue("terminatorOnly", "", 1, REG_SZ));
  std::string fits(CReg::kMaxString, 'f');  // fills the buffer without a terminator
  std::string tooLong(CReg::kMaxString + 1, 't');
  ASSERT_TRUE(reg.WriteString("fits", fits));
  ASSERT_TRUE(reg.WriteString("tooLong", tooLong));
  ASSERT_TRUE(reg.WriteDword("dword", 0x41414141));
  ASSERT_TRUE(reg.SetValue("binary", "text", 4, REG_BINARY));
  struct Case {
    const char* name;
    BOOL ok;
    std::string result;
  } cases[] = {
      {"empty", TRUE, "preset"}, {"terminatorOnly", TRUE, "preset"}, {"fits", TRUE, fits},
      {"tooLong", FALSE, "preset"}, {"dword", FALSE, "preset"},        {"binary", FALSE, "preset"},
      {"missing", FALSE, "preset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string value = "preset";
    DWORD type = 77;
    EXPECT_EQ(reg.ReadString(c.name, value, &type), c.ok);
    EXPECT_EQ(value, c.result);
    if (std::string(c.name) == "missing") {
      EXPECT_EQ(type, 0u);
    }
  }
}

// ReadBinary needs the stored size to equal the requested size and the type to match, REG_BINARY
// unless another is given. On failure the target is untouched.
TEST_F(RegTest, ReadBinaryNeedsExactSizeAndType) {
  CReg reg(kTestKey);
  FILETIME stored{0x11223344, 0x55667788};
  ASSERT_TRUE(reg.SetValue("time", &stored, sizeof(stored), REG_BINARY));
  ASSERT_TRUE(reg.SetValue("short", &stored, 4, REG_BINARY));
  FILETIME read{};
  EXPECT_TRUE(reg.ReadBinary("time", &read, sizeof(read)));
  EXPECT_EQ(read.dwLowDateTime, stored.dwLowDateTime);
  EXPECT_EQ(read.dwHighDateTime, stored.dwHighDateTime);
  FILETIME untouched{1, 2};
  EXPECT_FALSE(reg.ReadBinary("short", &untouched, sizeof(untouched)));
  EXPECT_FALSE(reg.ReadBinary("time", &untouched, sizeof(untouched), REG_DWORD));
  EXPECT_EQ(untouched.dwLowDateTime, 1u);
  EXPECT_EQ(untouched.dwHighDateTime, 2u);
}

TEST_F(RegTest, QueryAndDeleteValue) {
  CReg reg(kTestKey);
  ASSERT_TRUE(reg.WriteDword("v", 3));
  DWORD value = 0, size = sizeof(value), type = 0;
  EXPECT_TRUE(reg.QueryValue("v", &value, &size, &type));
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_TRUE(reg.DeleteValue("v"));
  // A second delete of the same value fails, and a query on the missing value reports type 0.
  EXPECT_FALSE(reg.DeleteValue("v"));
  type = 9;
  size = sizeof(value);
  EXPECT_FALSE(reg.QueryValue("v", &value, &size, &type));
  EXPECT_EQ(type, 0u);
}

// EnumBinaryValueNames appends and keeps "kept" in front. Registry order is not fixed, so only the
// appended names are sorted. DeleteBinaryValues removes the REG_BINARY values alone.
TEST_F(RegTest, DeleteBinaryValuesLeavesOtherTypes) {
  CReg reg(kTestKey);
  const BYTE pos[8] = {};
  for (const char* name : {"Icon A", "Icon B", "Icon C"}) ASSERT_TRUE(reg.SetValue(name, pos, sizeof(pos), REG_BINARY));
  ASSERT_TRUE(reg.WriteDword("Count", 3));
  ASSERT_TRUE(reg.WriteString("Name", "desk"));
  std::vector<std::string> names{"kept"};
  EXPECT_TRUE(reg.EnumBinaryValueNames(names));
  std::sort(names.begin() + 1, names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"kept", "Icon A", "Icon B", "Icon C"}));
  EXPECT_TRUE(reg.DeleteBinaryValues());
  names.clear();
  EXPECT_TRUE(reg.EnumBinaryValueNames(names));
  EXPECT_TRUE(names.empty());
  DWORD count = 0;
  EXPECT_TRUE(reg.ReadDword("Count", count));
  std::string name;
  EXPECT_TRUE(reg.ReadString("Name", name));
}

TEST_F(RegTest, DeleteSubKeyTreeRemovesEveryDepth) {
  const std::string base = std::string(kTestKey) + "\\Tree";
  // Three children with two grandchildren each, every one with values, and keys four levels
  // further down. The sibling must survive the delete.
  for (const char* child : {"A", "B", "C"})
    for (const char* grandchild : {"x", "y"}) {
      CReg deep(base + "\\" + child + "\\" + grandchild + "\\deeper\\deepest");
      ASSERT_TRUE(deep.WriteDword("v", 1));
      CReg mid(base + "\\" + child + "\\" + grandchild);
      ASSERT_TRUE(mid.WriteString("s", "t"));
    }
  CReg sibling(std::string(kTestKey) + "\\Sibling");
  ASSERT_TRUE(sibling.IsOpen());

  CReg reg(kTestKey);
  EXPECT_TRUE(reg.DeleteSubKeyTree("Tree"));
  EXPECT_FALSE(KeyExists(base));
  EXPECT_TRUE(KeyExists(std::string(kTestKey) + "\\Sibling"));
  EXPECT_FALSE(reg.DeleteSubKeyTree("Tree"));  // nothing left to delete
  // An empty name is refused, so DeleteSubKeyTree never removes the key it is called on.
  EXPECT_FALSE(reg.DeleteSubKeyTree(""));      // never the key itself
  EXPECT_TRUE(KeyExists(kTestKey));
}

// 4 threads make 50 round trips each, every one with its own CReg and its own value name. All 200
// must read back the value just written.
TEST_F(RegTest, ObjectsOfDifferentThreadsWorkSideBySide) {
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &good] {
      std::string name = "thread" + std::to_string(t);
      for (int i = 0; i < 50; ++i) {
        CReg reg(kTestKey);
        DWORD value = 0;
        if (reg.WriteDword(name.c_str(), DWORD(i)) && reg.ReadDword(name.c_str(), value) && value == DWORD(i)) ++good;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(good.load(), 200);
}

}  // namespace
