// The icon memory block as both pl.exe and the hooks write and read it: entries that do not fit
// are refused, and a damaged block (wrong count, a text without its end, a position cut short) is
// read up to the damage and no further.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "IconBlock.h"

namespace {

constexpr size_t kSize = 48;  // a small block: 8 bytes of header, 40 of payload

// Every name and x coordinate the reader returned, plus whether it reached the header's count
// cleanly.
struct Read {
  std::vector<std::string> names;
  std::vector<LONG> xs;
  bool complete;
};

// capacity is the name buffer handed to Next. A text that does not fit stops the reading, as the
// capacity-8 case shows.
Read ReadAll(const BYTE* block, IconEntryForm form, size_t capacity = PL_ICON_NAME_MAX) {
  Read r;
  CIconBlockReader reader(block, kSize, form);
  std::vector<char> name(capacity);
  LONG x = 0, y = 0;
  while (reader.Next(name.data(), capacity, &x, &y)) {
    r.names.push_back(name.data());
    r.xs.push_back(x);
  }
  r.complete = reader.Complete();
  return r;
}

void SetHeader(BYTE* block, DWORD used, LONG count) {
  IconBlockHeader h{used, count};
  memcpy(block, &h, sizeof(h));
}

TEST(IconBlock, WriterKeepsToThePayloadAndReaderReadsItBack) {
  BYTE block[kSize];
  // Filling the block with 0xEE means no terminator is already present: the writer must write
  // every one itself.
  memset(block, 0xEE, sizeof(block));
  CIconBlockWriter writer(block, kSize, IconEntryForm::Position);
  // An entry in this form is the text, its terminator and two LONGs: 5+1+8 = 14 bytes, leaving 26.
  EXPECT_TRUE(writer.Append("Alpha", 5, 1, 2));                    // 14 bytes
  EXPECT_FALSE(writer.Append("", 0, 3, 4)) << "an empty text cannot be stored";
  // 18+1+8 = 27 bytes, one more than the 26 left.
  EXPECT_FALSE(writer.Append("eighteen-char-name", 18, 3, 4)) << "27 bytes, 26 left";
  // 4+1+8 = 13 bytes, leaving 13, so "Gamma" at 14 no longer fits.
  EXPECT_TRUE(writer.Append("Beta", 4, 5, 6));                     // 13 bytes, 13 left
  EXPECT_FALSE(writer.Append("Gamma", 5, 7, 8)) << "14 bytes, 13 left";
  writer.Finish();
  const IconBlockHeader* h = reinterpret_cast<const IconBlockHeader*>(block);
  EXPECT_EQ(h->count, 2);
  // used counts payload bytes only: 14+13 = 27.
  EXPECT_EQ(h->used, 27u);
  Read r = ReadAll(block, IconEntryForm::Position);
  EXPECT_EQ(r.names, (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(r.xs, (std::vector<LONG>{1, 5}));
  EXPECT_TRUE(r.complete);
}

TEST(IconBlock, DamagedBlocksAreReadUpToTheDamage) {
  struct Case {
    const char* what;
    void (*write)(BYTE* block);
    IconEntryForm form;
    size_t capacity;
    std::vector<std::string> names;
  } cases[] = {
      {"a count beyond the entries",
       [](BYTE* b) {
         // Two names in 8 used bytes, so reading runs out of bytes long before the count of 1000.
         memcpy(b + 8, "one\0two\0", 8);
         SetHeader(b, 8, 1000);
       },
       IconEntryForm::Name, PL_ICON_NAME_MAX, {"one", "two"}},
      {"a negative count",
       [](BYTE* b) {
         memcpy(b + 8, "one\0", 4);
         SetHeader(b, 4, -7);
       },
       IconEntryForm::Name, PL_ICON_NAME_MAX, {}},
      {"a text that runs to the end of the block",
       [](BYTE* b) {
         memcpy(b + 8, "one\0", 4);
         memset(b + 12, 'x', kSize - 12);
         // The second text has no terminator anywhere before the end of the block.
         SetHeader(b, kSize - 8, 2);
       },
       IconEntryForm::Name, PL_ICON_NAME_MAX, {"one"}},
      {"a text longer than the reader takes",
       [](BYTE* b) {
         // The 17-character text plus its terminator does not fit the 8-byte name buffer.
         memcpy(b + 8, "one\0longer-than-eight\0", 22);
         SetHeader(b, 22, 2);
       },
       IconEntryForm::Name, 8, {"one"}},
      {"a position cut off by the end of the block",
       [](BYTE* b) {
         // "one" with x = 1 and y = 2 fills 12 bytes. The 'y' text that follows ends at kSize-5,
         // leaving 4 bytes, too few for two LONGs.
         memcpy(b + 8, "one\0\1\0\0\0\2\0\0\0", 12);
         memset(b + 20, 'y', kSize - 20);
         b[kSize - 5] = 0;  // a text ending with 4 bytes left
         SetHeader(b, kSize - 8, 2);
       },
       IconEntryForm::Position, PL_ICON_NAME_MAX, {"one"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BYTE block[kSize] = {};
    c.write(block);
    Read r = ReadAll(block, c.form, c.capacity);
    EXPECT_EQ(r.names, c.names);
    // Every damaged case must end with the reader reporting the block incomplete.
    EXPECT_FALSE(r.complete);
  }
}

}  // namespace
