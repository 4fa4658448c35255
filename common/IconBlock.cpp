/*
 * Writes and reads a block of icon entries that sits behind a fixed-size header. Each entry is a
 * zero-terminated name, followed in the Position form by two LONG coordinates. The writer packs
 * entries after the header, and Finish stores the byte count and entry count into the header, so
 * Finish must come after the last Append. The reader takes the count from the header and walks the
 * entries by offset, copying each name into the caller's buffer before checking it.
 */
#include "IconBlock.h"
#include <string.h>

// A size not above the header becomes 0, which makes every later call do nothing.
CIconBlockWriter::CIconBlockWriter(void* block, size_t size, IconEntryForm form)
    : block_(static_cast<BYTE*>(block)), size_(size > PL_ICON_BLOCK_HEADER ? size : 0), form_(form) {}

bool CIconBlockWriter::Append(const char* name, size_t length, LONG x, LONG y) {
  if (!block_ || !size_ || !name || length == 0 || length >= PL_ICON_NAME_MAX) return false;
  const size_t extra = form_ == IconEntryForm::Position ? 2 * sizeof(LONG) : 0;
  const size_t entry = length + 1 + extra;
  // Comparing against the space still free, rather than adding the entry size to used_, keeps the
  // check from overflowing.
  if (entry > size_ - PL_ICON_BLOCK_HEADER - used_) return false;
  BYTE* at = block_ + PL_ICON_BLOCK_HEADER + used_;
  memcpy(at, name, length);
  at[length] = 0;
  if (extra) {
    memcpy(at + length + 1, &x, sizeof(x));
    memcpy(at + length + 1 + sizeof(x), &y, sizeof(y));
  }
  used_ += entry;
  ++count_;
  return true;
}

void CIconBlockWriter::Finish() {
  if (!block_ || !size_) return;
  IconBlockHeader header{DWORD(used_), count_};
  memcpy(block_, &header, sizeof(header));
}

CIconBlockReader::CIconBlockReader(const void* block, size_t size, IconEntryForm form)
    : block_(static_cast<const BYTE*>(block)), size_(size > PL_ICON_BLOCK_HEADER ? size : 0), form_(form), count_(-1) {
  if (!block_ || !size_) return;
  IconBlockHeader header;
  memcpy(&header, block_, sizeof(header));
  count_ = header.count;
}

bool CIconBlockReader::Next(char* name, size_t capacity, LONG* x, LONG* y) {
  if (!name || capacity == 0) return false;
  name[0] = 0;
  if (!block_ || !size_ || count_ < 0 || read_ >= count_) return false;
  const size_t payload = size_ - PL_ICON_BLOCK_HEADER;
  const size_t left = payload - offset_;
  // At most capacity bytes are copied. A name with no terminator inside that window, or an empty
  // name, ends the walk.
  const size_t window = left < capacity ? left : capacity;
  // Copied first: the text is checked in the copy, which the other process cannot change.
  memcpy(name, block_ + PL_ICON_BLOCK_HEADER + offset_, window);
  const char* end = static_cast<const char*>(memchr(name, 0, window));
  if (!end || end == name) {
    name[0] = 0;
    return false;
  }
  size_t length = size_t(end - name);
  size_t entry = length + 1;
  if (form_ == IconEntryForm::Position) {
    // This cannot underflow, because the terminator was found within left bytes, so entry is at
    // most left.
    if (left - entry < 2 * sizeof(LONG)) {
      name[0] = 0;
      return false;
    }
    LONG px, py;
    memcpy(&px, block_ + PL_ICON_BLOCK_HEADER + offset_ + entry, sizeof(px));
    memcpy(&py, block_ + PL_ICON_BLOCK_HEADER + offset_ + entry + sizeof(px), sizeof(py));
    if (x) *x = px;
    if (y) *y = py;
    entry += 2 * sizeof(LONG);
  }
  offset_ += entry;
  ++read_;
  return true;
}
