// Undo lists and uninstall logs.
#include "setup/engine/QVUndoList.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVRStream.h"
#include "foundation/QVRegistry.h"
#include "foundation/QVStrings.h"
#include "platform/Autostart.h"
#include "setup/engine/QVInstActions.h"
#include "setup/engine/QVInstMacros.h"
#include "setup/engine/QVInstRecord.h"

#include <cmath>

// Fills a zeroed buffer of Size bytes at fixed offsets: integers at 0, 4 and 1544, and the six
// strings in 256-byte slots from 8 through 1288 (8, 264, 520 and so on).
std::string TQVUndoHeader::Store() const {
  std::string r(Size, '\0');
  PutRecordInt(r, 0, Format);
  PutRecordInt(r, 4, Revision == 0 ? 9 : Revision);
  PutRecordString(r, 8, AppName);
  PutRecordString(r, 264, UninstallName);
  PutRecordString(r, 520, RunningCheckNames);
  PutRecordString(r, 776, InstallDir);
  PutRecordString(r, 1032, UninstallerPath);
  PutRecordString(r, 1288, LogPath);
  PutRecordInt(r, 1544, Flags);
  return r;
}

// Reads back the same offsets that Store writes, so a stored revision of 0 comes back as 9.
TQVUndoHeader TQVUndoHeader::Load(const std::string &bytes) {
  if (bytes.size() != Size)
    throw EQVInstFormatError("Log header of " + std::to_string(bytes.size()) + " bytes where " +
                             std::to_string(Size) + " were expected");
  TQVUndoHeader h;
  h.Format = GetRecordInt(bytes, 0);
  h.Revision = GetRecordInt(bytes, 4);
  h.AppName = GetRecordString(bytes, 8);
  h.UninstallName = GetRecordString(bytes, 264);
  h.RunningCheckNames = GetRecordString(bytes, 520);
  h.InstallDir = GetRecordString(bytes, 776);
  h.UninstallerPath = GetRecordString(bytes, 1032);
  h.LogPath = GetRecordString(bytes, 1288);
  h.Flags = GetRecordInt(bytes, 1544);
  return h;
}

// For example, TaggedSection("made files") gives the text between "<made files>" and "</made
// files>" in TaggedText.
std::string TQVUndoList::TaggedSection(const std::string &name) const {
  return Between("<" + name + ">", "</" + name + ">", TaggedText, false);
}

// Entry 0 must be the stored header and entry 1 the tagged text; the returned 2 is the number of
// entries used here.
int TQVUndoList::ReadHeader(TQVResReader &reader) {
  if (reader.Count() < 2)
    throw EQVInstFormatError("Uninstall log with " + std::to_string(reader.Count()) +
                             " entries where at least 2 are needed");
  const TQVResEntry first = reader.GetEntry(0);
  // A negative kind, or any size other than exactly 1552, is refused before any bytes are read.
  if (first.Kind < 0 || first.Size != TQVUndoHeader::Size)
    throw EQVInstFormatError("Log header (entry 0) of kind " + std::to_string(first.Kind) +
                             " and " + std::to_string(first.Size) +
                             " bytes where a stored header of " +
                             std::to_string(TQVUndoHeader::Size) + " bytes was expected");
  UHeader = TQVUndoHeader::Load(ReadEntry(reader, 0, TQVUndoHeader::Size, "Log header"));
  TaggedText = ReadEntry(reader, 1, QVMaxRecordSize, "Tagged text");
  // SetGlobals depends on UHeader, so it must run after the header is loaded.
  SetGlobals();
  return 2;
}

void TQVUndoList::WriteHeader(TQVResWriter &writer) {
  // Written with kind 9; ReadHeader refuses a header entry with a negative kind.
  if (UHeader.Revision == 0) UHeader.Revision = 9;
  writer.AddString(9, UHeader.Store());
  writer.AddString(-3, TaggedText);
}

void TQVUndoList::SetGlobals() {
  // The program-files rule is set from the all-users flag before the three paths are expanded, so
  // their expansion takes it into account.
  ClearInstallGlobals();
  ApplyProgramFilesRule(AllUsers());
  TQVInstallGlobals &g = InstallGlobals();
  g.Install = ExpandMacros(UHeader.InstallDir);
  g.LogExe = ExpandMacros(UHeader.UninstallerPath);
  g.LogName = ExpandMacros(UHeader.LogPath);
}

namespace {

// Deletes the current user's Run values that start any of the files; a
// program must not be started at the next login once its file is gone.
void RemoveRunEntries(const std::vector<std::string> &files) {
  if (files.empty()) return;
  try {
    TQVRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (!reg.OpenKey(qvos::kRunKeyPath, false)) return;
    std::vector<std::string> upper;
    // Empty names are dropped because find("") matches at 0 in every value and would delete them
    // all.
    for (const std::string &f : files)
      if (!f.empty()) upper.push_back(AnsiUpperCase(f));
    for (const std::string &name : reg.GetValueNames()) {
      std::string data;
      try {
        // Both sides are upper-cased, so the match is a case-insensitive substring match; a value
        // that cannot be read as a string is skipped.
        data = AnsiUpperCase(reg.ReadString(name));
      } catch (const std::exception &) {
        continue;
      }
      for (const std::string &f : upper)
        if (data.find(f) != std::string::npos) {
          // Once the value is deleted, the remaining files are not checked against it.
          reg.DeleteValue(name);
          break;
        }
    }
  } catch (const std::exception &) {
    // The clean-up is a courtesy; the uninstall goes on without it.
  }
}

} // namespace

bool TQVUndoList::Undo(bool startupCleanup) {
  if (startupCleanup) {
    Progress(6, {}, 0);
    std::vector<std::string> files;
    for (const TQVInstallObject &o : Items)
      if (o.UndoAction == 4)
        files.push_back(SplitLines(ExpandMacros(o.Lines)).empty()
                            ? std::string()
                            : SplitLines(ExpandMacros(o.Lines))[0]);
    RemoveRunEntries(files);
  }
  bool result = true;
  const int count = Count();
  // The loop goes backward, so erasing item i never shifts the items still to be visited.
  for (int i = count - 1; i >= 0; --i) {
    TQVInstallObject o = Items[static_cast<std::size_t>(i)];
    o.Lines = ExpandMacros(o.Lines);
    // The percent counts finished objects: with 4 objects, i=3 gives 25 and i=0 gives 100; with 0
    // objects the loop never divides.
    Progress(o.Stage, o.Line(0), static_cast<int>(std::lround(100.0 * (count - i) / count)));
    try {
      result = RunInstallAction(o.UndoAction, o, {});
    } catch (const std::exception &) {
      result = false;
    }
    // A failed object stays in Items, so Left and a later Undo still see it.
    if (result) Items.erase(Items.begin() + i);
  }
  // With no items, nothing runs and the result stays true.
  return result;
}
