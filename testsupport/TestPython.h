// Runs a Python script with the system's python3, the one Debian's Python
// packages (python3-icalendar, python3-vobject) are installed for, so tests
// can have an outside reader check what we write.
#pragma once

#include "testsupport/TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

// The script's standard output, run with file as its argument; nullopt when
// python3 or one of the modules (comma-separated, as for "import") is missing.
inline std::optional<std::string>
RunPythonScript(const std::string &script, const std::string &file, const std::string &modules) {
  const std::string python =
      std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  if (std::system((python + " -c 'import " + modules + "' >/dev/null 2>&1").c_str()) != 0)
    return std::nullopt;
  TempDir dir;
  const std::string path = dir.Write("script.py", script);
  FILE *pipe = ::popen((python + " '" + path + "' '" + file + "'").c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.append(buffer, n);
  ::pclose(pipe);
  return out;
}
