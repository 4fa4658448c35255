// Reading the two log files in tests: whole text, lines, and occurrences of a text.
#pragma once
#include <string>
#include <vector>

namespace plt {
// The file's text with CR LF line ends as on disk; empty when missing.
std::string LogText(const std::string& path);
std::vector<std::string> LogLines(const std::string& path);  // lines without "\r\n"
size_t CountOf(const std::string& text, const std::string& part);
// The message part of a log line (after the "...(tick): " header), or "" when the header is wrong.
std::string MessageOf(const std::string& line);
}  // namespace plt
