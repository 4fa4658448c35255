// The desktop-icon memory block at the end of the hooks library's shared section: a header (used
// payload bytes, entry count, -1 meaning failed or not done) and entries back to back, each an
// icon text with its NUL, in the position form followed by x and y (int32). Both sides of the
// block (pl.exe and the hook inside the shell's process) write and read it only through these
// two classes, which never step outside the block: a writer leaves out an entry that does not
// fit, and a reader stops at the first entry that is empty, unterminated or cut short.
// The block is shared memory that another process may change at any time: a reader copies each
// entry out before it checks it, and nothing is read twice.
#pragma once
#include <windows.h>
#include <stddef.h>

constexpr size_t PL_ICON_BLOCK_HEADER = 8;
constexpr size_t PL_ICON_NAME_MAX = 1024;  // longest text with its NUL that either side handles

enum class IconEntryForm { Name, Position };

struct IconBlockHeader {
  DWORD used;
  LONG count;
};

// Appends entries to a block from its payload start; the header is written by Finish.
class CIconBlockWriter {
 public:
  CIconBlockWriter(void* block, size_t size, IconEntryForm form);
  // False (nothing written) for an empty name, or when the entry does not fit in the payload.
  bool Append(const char* name, size_t length, LONG x = 0, LONG y = 0);
  // Writes used and count.
  void Finish();
  LONG Count() const { return count_; }

 private:
  BYTE* block_;
  size_t size_;
  IconEntryForm form_;
  size_t used_ = 0;
  LONG count_ = 0;
};

// Walks the entries of a block by its count.
class CIconBlockReader {
 public:
  CIconBlockReader(const void* block, size_t size, IconEntryForm form);
  // The count of the header as it was when the reader was made (-1: the operation failed).
  LONG Count() const { return count_; }
  // Copies the next entry: its text (NUL-terminated, at most capacity - 1 characters) and, in the
  // position form, x and y. False after count entries, or at an entry that is empty, has no NUL
  // within the payload and the capacity, or lacks its 8 position bytes (name is then "").
  bool Next(char* name, size_t capacity, LONG* x = nullptr, LONG* y = nullptr);
  // True once count entries have been read (a reader that stopped early is not complete).
  bool Complete() const { return count_ >= 0 && read_ == count_; }

 private:
  const BYTE* block_;
  size_t size_;
  IconEntryForm form_;
  LONG count_;
  LONG read_ = 0;
  size_t offset_ = 0;
};
