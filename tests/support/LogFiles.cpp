#include "LogFiles.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <regex>

namespace plt {

std::string LogText(const std::string& path) { return ReadFileText(path.c_str()); }

std::vector<std::string> LogLines(const std::string& path) {
  std::vector<std::string> lines;
  std::string text = LogText(path);
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));  // an unterminated last line
  return lines;
}

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

std::string MessageOf(const std::string& line) {
  static const std::regex header(R"(^\d{2}-\d{2}-\d{4} \d{2}\.\d{2}:\d{2} \(-?\d+\): )");
  std::smatch m;
  if (!std::regex_search(line, m, header)) return "";
  return m.suffix();
}

}  // namespace plt

namespace {

// The exception log is the prefix's own: these tests add reports to it, so they put it back as
// they found it (content and last-write time), or remove it when there was none. The main program
// would otherwise announce the test faults as "Internal Errors" at its next start.
class ExceptionLogKeeper : public ::testing::Environment {
 public:
  void SetUp() override {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    existed_ = GetFileAttributesExA(kPath, GetFileExInfoStandard, &data) != 0;
    written_ = data.ftLastWriteTime;
    if (existed_) text_ = plt::ReadFileText(kPath);
  }
  void TearDown() override {
    if (!existed_) {
      DeleteFileA(kPath);
      return;
    }
    HANDLE f = CreateFileA(kPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    DWORD n = 0;
    WriteFile(f, text_.data(), DWORD(text_.size()), &n, nullptr);
    SetFileTime(f, nullptr, nullptr, &written_);
    CloseHandle(f);
  }

 private:
  static constexpr const char* kPath = "c:\\plexcept.log";
  bool existed_ = false;
  FILETIME written_{};
  std::string text_;
};

::testing::Environment* const g_keeper = ::testing::AddGlobalTestEnvironment(new ExceptionLogKeeper);

}  // namespace
