#include "LogFiles.h"
#include "TestSupport.h"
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
