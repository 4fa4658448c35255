// plhGetModule and plhGetCommandLine: what reaches the caller's buffer and when the shared buffer
// is cleared, for buffers that fit, are too short, or cannot be written.
#include "HooksTestSupport.h"
#include "plHooks.h"
#include <gtest/gtest.h>
#include <string.h>
#include <string>

namespace {

// Two pages: the first writable and filled with 'X', the second inaccessible.
class GuardedPages {
 public:
  // The two pages are reserved as no-access and only the first is committed, so any access past
  // the first page's end faults instead of landing in other memory.
  GuardedPages() {
    base_ = static_cast<char*>(VirtualAlloc(nullptr, 2 * kPage, MEM_RESERVE, PAGE_NOACCESS));
    VirtualAlloc(base_, kPage, MEM_COMMIT, PAGE_READWRITE);
    memset(base_, 'X', kPage);
  }
  ~GuardedPages() { VirtualFree(base_, 0, MEM_RELEASE); }
  char* Start() { return base_; }
  // With n smaller than the buffer size, the returned pointer lets a write run into the
  // inaccessible second page.
  char* LastBytes(unsigned n) { return base_ + kPage - n; }
  void MakeReadOnly() {
    DWORD old = 0;
    VirtualProtect(base_, kPage, PAGE_READONLY, &old);
  }
  static constexpr unsigned kPage = 4096;

 private:
  char* base_ = nullptr;
};

enum class Buffer { Writable, Null, ReadOnly, RunsOffThePage };
enum class Expect { Copy, Empty, Untouched };

// onShort is where the two functions differ: a too-short buffer gets an empty module string, but a
// command-line buffer is left as it was.
struct Field {
  const char* name;
  void (*get)(char*, unsigned);
  char* (*shared)();
  Expect onShort;  // what a too-short buffer receives
};

const Field kFields[] = {
    {"module", plhGetModule, [] { return plt::SharedSection()->m_szModule; }, Expect::Empty},
    {"command line", plhGetCommandLine, plhGetCommandLineBuffer, Expect::Untouched},
};

struct Case {
  const char* name;
  int textLength;  // PLH_PATH_SIZE: the field is full, without a terminator
  int sizeOverText;  // buffer size = textLength + this
  Buffer buffer;
  bool fits;  // the buffer holds text and terminator
  // A size of 0, a null buffer, a read-only buffer, or one running off the page. In all of these
  // the shared text must survive.
  bool badBuffer;
};

const Case kCases[] = {
    {"text and terminator exactly", 40, 1, Buffer::Writable, true, false},
    {"roomy buffer", 40, 200, Buffer::Writable, true, false},
    {"empty text", 0, 1, Buffer::Writable, true, false},
    {"no room for the terminator", 40, 0, Buffer::Writable, false, false},
    {"much too short", 40, -35, Buffer::Writable, false, false},
    {"full field without terminator", PLH_PATH_SIZE, 1, Buffer::Writable, true, false},
    {"full field, buffer of the field's size", PLH_PATH_SIZE, 0, Buffer::Writable, false, false},
    {"size 0", 40, -40, Buffer::Writable, false, true},
    {"null buffer", 40, 60, Buffer::Null, false, true},
    {"read-only buffer", 40, 60, Buffer::ReadOnly, false, true},
    {"size runs off the writable page", 40, 60, Buffer::RunsOffThePage, false, true},
};

TEST(HandOut, BufferSemantics) {
  for (const Field& f : kFields) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(f.name) + ": " + c.name);
      char* shared = f.shared();
      std::string text;
      for (int i = 0; i < c.textLength; ++i) text += char('a' + i % 26);
      // The field is zeroed before the text goes in, so a PLH_PATH_SIZE-long text leaves the field
      // without a terminator.
      memset(shared, 0, PLH_PATH_SIZE);
      memcpy(shared, text.data(), text.size());
      // For example, "much too short" gives 40 - 35 = 5, and "size 0" gives 40 - 40 = 0.
      unsigned size = unsigned(c.textLength + c.sizeOverText);

      GuardedPages pages;
      char* buffer = pages.Start();
      unsigned writable = size;  // bytes of the buffer that can be read back
      if (c.buffer == Buffer::Null) buffer = nullptr;
      // For 40 + 60 = 100, the buffer starts 90 bytes before the page end, so only 90 bytes can be
      // read back.
      if (c.buffer == Buffer::RunsOffThePage) buffer = pages.LastBytes(writable = size - 10);
      if (c.buffer == Buffer::ReadOnly) pages.MakeReadOnly();

      f.get(buffer, size);

      if (c.badBuffer) {
        // strnlen is bounded because a full field has no terminator.
        EXPECT_EQ(std::string(shared, strnlen(shared, PLH_PATH_SIZE)), text) << "shared text kept";
      } else {
        EXPECT_EQ(std::string(PLH_PATH_SIZE, '\0'), std::string(shared, PLH_PATH_SIZE)) << "shared text cleared";
      }
      if (!buffer) continue;
      // A fitting buffer gets the copy. Otherwise a bad buffer stays untouched, and a short one
      // gets what its field's onShort says.
      Expect expect = c.fits ? Expect::Copy : c.badBuffer ? Expect::Untouched : f.onShort;
      switch (expect) {
        case Expect::Copy:
          EXPECT_EQ(std::string(buffer), text);
          break;
        case Expect::Empty:
          EXPECT_EQ(buffer[0], '\0');
          // Only the first byte may change; the other size - 1 bytes must still be 'X'.
          EXPECT_EQ(std::string(buffer + 1, size - 1), std::string(size - 1, 'X'));
          break;
        case Expect::Untouched:
          // Only the writable bytes are compared, since reading beyond them would fault.
          EXPECT_EQ(std::string(buffer, writable), std::string(writable, 'X'));
          break;
      }
    }
  }
}

TEST(HandOut, ClearZeroFillsTheWholeField) {
  char* module = plt::SharedSection()->m_szModule;
  char* commandLine = plhGetCommandLineBuffer();
  // Every byte is made nonzero, so a clear that only wrote the first byte would fail.
  memset(module, 'm', PLH_PATH_SIZE);
  memset(commandLine, 'c', PLH_PATH_SIZE);
  plhClearModule();
  plhClearCommandLine();
  EXPECT_EQ(std::string(module, PLH_PATH_SIZE), std::string(PLH_PATH_SIZE, '\0'));
  EXPECT_EQ(std::string(commandLine, PLH_PATH_SIZE), std::string(PLH_PATH_SIZE, '\0'));
}

}  // namespace
