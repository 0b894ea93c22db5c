#pragma once
// Running the game (or the empty window) as a child process from a benchmark, and reading the
// figures its --stats report prints.
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace axbench {

/// Runs a shell command and returns what it printed on stdout and stderr.
inline std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

/// The number after `label` in the first line holding it (NaN when there is none).
inline double after(const std::string& text, const std::string& label) {
  size_t at = text.find(label);
  if (at == std::string::npos) return std::nan("");
  return std::strtod(text.c_str() + at + label.size(), nullptr);
}

/// The figures of a row of the frame statistics ("interval, interactive" ...): frames, p50, p95,
/// p99, max, then the counts over 16.7, 33 and 50 ms; empty when the row is missing.
inline std::vector<double> row(const std::string& text, const std::string& name) {
  std::vector<double> v;
  size_t at = text.find("\n  " + name + " ");
  if (at == std::string::npos) return v;
  const char* p = text.c_str() + at + 3 + name.size();
  for (int i = 0; i < 8; ++i) {
    char* end = nullptr;
    double d = std::strtod(p, &end);
    if (end == p) break;
    v.push_back(d);
    p = end;
  }
  return v;
}

/// A throw-away folder for a child's saves and scripts, gone with the object.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string dir = (std::filesystem::temp_directory_path() / "axeway-bench-XXXXXX").string();
    if (::mkdtemp(dir.data())) path = dir;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  /// Writes a script of these lines into the folder and returns its path.
  std::string script(const std::string& name, const std::vector<std::string>& lines) const {
    std::filesystem::path p = path / name;
    std::ofstream out(p);
    for (const std::string& l : lines) out << l << "\n";
    return p.string();
  }
};

}  // namespace axbench
