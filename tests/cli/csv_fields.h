#pragma once

#include <string>
#include <vector>

namespace navk::test {

// The fields of a CSV line without quoted fields (the station log's lines).
inline std::vector<std::string> csvFields(const std::string& line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1) {
    out.push_back(line.substr(start, comma - start));
  }
  out.push_back(line.substr(start));
  return out;
}

}  // namespace navk::test
