#include "chip/command.h"

namespace chip {

Split SplitCommand(std::string_view line) {
  Split s;
  std::string word;
  bool inWord = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (inWord) s.args.push_back(word), word.clear(), inWord = false;
      continue;
    }
    inWord = true;
    if (c == '\'') {
      const std::size_t end = line.find('\'', i + 1);
      if (end == std::string_view::npos) return {{}, "unclosed ' quote"};
      word.append(line.substr(i + 1, end - i - 1));
      i = end;
    } else if (c == '"') {
      std::size_t j = i + 1;
      for (; j < line.size() && line[j] != '"'; ++j) {
        if (line[j] == '\\' && j + 1 < line.size() && (line[j + 1] == '"' || line[j + 1] == '\\')) ++j;
        word += line[j];
      }
      if (j >= line.size()) return {{}, "unclosed \" quote"};
      i = j;
    } else if (c == '\\' && i + 1 < line.size()) {
      word += line[++i];
    } else {
      word += c;
    }
  }
  if (inWord) s.args.push_back(word);
  if (s.args.empty()) s.error = "no program named";
  return s;
}

std::vector<std::string> Substitute(const std::vector<std::string>& args, std::string_view file,
                                    std::string_view device) {
  std::vector<std::string> out;
  out.reserve(args.size());
  for (const std::string& a : args) {
    // One pass: a value that itself holds a placeholder is never looked at again.
    std::string s;
    const std::string_view v(a);
    for (std::size_t i = 0; i < v.size();) {
      if (v.substr(i, 6) == "{file}") {
        s += file, i += 6;
      } else if (v.substr(i, 8) == "{device}") {
        s += device, i += 8;
      } else {
        s += v[i++];
      }
    }
    out.push_back(std::move(s));
  }
  return out;
}

bool Mentions(const std::vector<std::string>& args, std::string_view placeholder) {
  for (const std::string& a : args)
    if (a.find(placeholder) != std::string::npos) return true;
  return false;
}

}  // namespace chip
