// One LibreOffice conversion for the tests that check our files against it,
// with a private profile, its exit status and output kept for the failure
// message, and a new profile's first-start failure retried once.
#pragma once

#include "testsupport/TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

inline bool HaveLibreOffice() {
  return std::system("command -v soffice >/dev/null 2>&1") == 0;
}

struct TLibreOfficeConversion {
  std::string bytes;   // the converted file
  std::string failure; // empty on success, else what LibreOffice said
};

// Converts dir/input into dir/out/ (format as --convert-to takes it, such as
// "html" or "csv:Text - txt - csv (StarCalc):44,34,76"), with a profile in
// dir. A first start on a new profile sets the profile up and may end
// without converting (exit status 81 asks for a restart, and its launcher
// does not always give one): that is retried once, said on stderr, and a
// second failure keeps both attempts' output.
inline TLibreOfficeConversion LibreOfficeConvert(const TempDir &dir, const std::string &input,
                                                 const std::string &format) {
  const std::string extension = format.substr(0, format.find(':'));
  const std::string output = "out/" + input.substr(0, input.rfind('.')) + "." + extension;
  const std::string command = "cd '" + dir.Path() + "' && mkdir -p out && timeout 120 soffice " +
                              "-env:UserInstallation=file://" + dir.Path() +
                              "profile --headless --convert-to '" + format + "' --outdir out '" +
                              input + "' >soffice.log 2>&1";
  std::string failure;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    const int status = std::system(command.c_str());
    const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::string bytes = dir.Read(output);
    if (exitCode == 0 && !bytes.empty()) return {std::move(bytes), ""};
    failure += "attempt " + std::to_string(attempt) + ": soffice exited with " +
               std::to_string(exitCode) + (bytes.empty() ? ", no " + output : "") +
               "; it said: " + dir.Read("soffice.log") + "\n";
    if (attempt == 1)
      std::fprintf(stderr,
                   "LibreOffice did not convert on its first try, retrying once (a new "
                   "profile's first start): %s",
                   failure.c_str());
  }
  return {"", failure};
}
