// Finding and starting the skin generator.
#include "organizer/core/SkinGenerator.h"

#include "foundation/QVFiles.h"
#include "foundation/QVRegistry.h"
#include "foundation/QVStrings.h"
#include "organizer/core/DownloadAssistant.h"
#include "platform/Shell.h"

namespace {

// Any exception from the registry gives "", the same as a missing key or value, so callers only
// ever test for an empty folder.
std::string RecordedFolder() {
  try {
    TQVRegistry reg;
    if (!reg.OpenKeyReadOnly(kPwInstallKey)) return {};
    return reg.ReadStringDef(kPwSkinGenValue, "");
  } catch (const std::exception &) {
    return {};
  }
}

} // namespace

std::string FindSkinGenerator(const std::string &programDir) {
  const std::string beside = IncludeDelimiter(programDir) + kPwSkinGenFile;
  // A copy in the program directory wins over the recorded folder, which is read only when the
  // program directory lacks one.
  if (qvos::IsProgramFile(beside)) return beside;
  const std::string folder = RecordedFolder();
  // An empty recorded value counts as not recorded.
  if (folder.empty()) return {};
  const std::string recorded = IncludeDelimiter(folder) + kPwSkinGenFile;
  return qvos::IsProgramFile(recorded) ? recorded : std::string();
}

bool RunSkinGenerator(const std::string &programDir, const TPwRunInFolder &run) {
  const std::string generator = FindSkinGenerator(programDir);
  if (generator.empty()) return false;
  const std::string folder = IncludeDelimiter(programDir);
  // A supplied run gets the same program, argument and working directory as the platform start,
  // and its result is returned as it stands.
  if (run) return run(generator, {folder}, folder);
  return qvos::RunDetached(generator, {folder}, folder);
}
