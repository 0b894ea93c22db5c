#pragma once
// A whole file's bytes as a string (empty when it cannot be read): for comparing files in tests.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace axtest {

inline std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace axtest
