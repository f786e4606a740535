// Install packages: settings, detection of older versions and the run.
#include "setup/engine/QVInstallList.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVFiles.h"
#include "foundation/QVRStream.h"
#include "foundation/QVRegistry.h"
#include "foundation/QVRes.h"
#include "foundation/QVStream.h"
#include "foundation/QVStrings.h"
#include "foundation/QVSysUtils.h"
#include "setup/engine/QVCleanDirs.h"
#include "setup/engine/QVInstActions.h"
#include "setup/engine/QVInstFileInfo.h"
#include "setup/engine/QVInstMacros.h"
#include "setup/engine/QVInstRecord.h"
#include "setup/engine/QVUndoList.h"

#include <cmath>
#include <sys/stat.h>

namespace {

// Ties the byte offset of a 256-byte string field to its member, so Store and Load walk one table.
struct StringField {
  std::size_t offset;
  std::string TQVInstallSettings::*field;
};

// Each field is 256 bytes. The field at 1824 ends at 2080, where the numbers at 2080–2107 begin.
// Publisher then starts at 2108.
const StringField kStrings[] = {
    {32, &TQVInstallSettings::Copyright},           {288, &TQVInstallSettings::ProgramName},
    {544, &TQVInstallSettings::UninstallName},      {800, &TQVInstallSettings::RunningCheckNames},
    {1056, &TQVInstallSettings::DefaultInstallDir}, {1312, &TQVInstallSettings::DefaultGroup},
    {1568, &TQVInstallSettings::UninstallerPath},   {1824, &TQVInstallSettings::LogPath},
    {2108, &TQVInstallSettings::Publisher},         {2364, &TQVInstallSettings::InfoURL},
    {2620, &TQVInstallSettings::HelpLink},          {2876, &TQVInstallSettings::UpdateURL},
    {3132, &TQVInstallSettings::Contact},           {3388, &TQVInstallSettings::Comments1},
    {3644, &TQVInstallSettings::Comments2},
};

// Each uninstall entry is this key with Settings.UninstallName appended.
const std::string kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Returns false for an empty path, a missing path and a directory.
bool FileExists(const std::string &path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The text after marker up to the next double quote; false without marker.
bool QuotedAfter(const std::string &text, const std::string &marker, std::string &path) {
  // PosFrom is 1-based and gives 0 when there is no match. Without a closing quote, the path runs
  // to the end of the text.
  const int at = PosFrom(marker, text, 1, false);
  if (at == 0) return false;
  const std::size_t start = static_cast<std::size_t>(at - 1) + marker.size();
  const std::size_t end = text.find('"', start);
  path = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  return true;
}

// The program path inside an uninstall command line, tried in this order:
// after -f", after "/UNINST=, after a space and a quote, between the first two
// quotes; a line without quotes is the path itself.
std::string ProgramPathOf(const std::string &command) {
  // The markers go from most to least specific, because a bare quote matches any quoted command.
  // For "/opt/app/uninst" "/opt/app/app.log", the space-quote marker finds /opt/app/app.log.
  std::string path;
  if (QuotedAfter(command, "-f\"", path) || QuotedAfter(command, "\"/UNINST=", path) ||
      QuotedAfter(command, " \"", path) || QuotedAfter(command, "\"", path))
    return path;
  return Trim(command);
}

// Without administrator rights, a machine-wide root is read and written under the current user
// instead.
std::uint32_t EffectiveRoot(std::uint32_t root) {
  return root == HKEY_LOCAL_MACHINE && !InstallerIsAdministrator() ? HKEY_CURRENT_USER : root;
}

} // namespace

// ---- Settings record

std::string TQVInstallSettings::Store() const {
  // The record starts zero-filled to Size, so bytes 4–7, the tails of the string fields and the
  // other gaps are stored as zeros.
  std::string r(Size, '\0');
  PutRecordInt(r, 0, ProductNumber);
  PutRecordInt(r, 8, Format);
  // A revision of 0 is stored as 9, the same default WriteHeader applies.
  PutRecordInt(r, 12, Revision == 0 ? 9 : Revision);
  for (std::size_t i = 0; i < 4; ++i)
    PutRecordInt(r, 16 + 4 * i, Version[i]);
  for (const StringField &f : kStrings)
    PutRecordString(r, f.offset, this->*f.field);
  PutRecordInt(r, 2080, BackgroundColor);
  PutRecordInt(r, 2088, Flags);
  PutRecordInt(r, 2096, Stage0Count);
  PutRecordInt(r, 2100, Stage1Count);
  PutRecordInt(r, 2104, RestCount);
  return r;
}

TQVInstallSettings TQVInstallSettings::Load(const std::string &bytes) {
  // Any size other than Size is rejected before a field is read, so every offset below lies inside
  // bytes.
  if (bytes.size() != Size)
    throw EQVInstFormatError("Settings record of " + std::to_string(bytes.size()) +
                             " bytes where " + std::to_string(Size) + " were expected");
  TQVInstallSettings s;
  s.ProductNumber = GetRecordInt(bytes, 0);
  s.Format = GetRecordInt(bytes, 8);
  // Load keeps the stored revision as it is; only Store and WriteHeader replace 0.
  s.Revision = GetRecordInt(bytes, 12);
  for (std::size_t i = 0; i < 4; ++i)
    s.Version[i] = GetRecordInt(bytes, 16 + 4 * i);
  for (const StringField &f : kStrings)
    s.*f.field = GetRecordString(bytes, f.offset);
  s.BackgroundColor = GetRecordInt(bytes, 2080);
  s.Flags = GetRecordInt(bytes, 2088);
  s.Stage0Count = GetRecordInt(bytes, 2096);
  s.Stage1Count = GetRecordInt(bytes, 2100);
  s.RestCount = GetRecordInt(bytes, 2104);
  return s;
}

std::string TQVInstallSettings::VersionText() const {
  return VersionToText(Version[0], Version[1], Version[2], Version[3]);
}

// ---- Reading and writing

std::string TQVInstallList::TaggedSection(const std::string &name) const {
  return Between("<" + name + ">", "</" + name + ">", TaggedText, false);
}

// With NumberFiles on, a copy object (action 3) that has a source and a non-negative index gets
// the next consecutive number instead of the fileIndex passed in; a negative index is kept.
int TQVInstallList::AddObject(std::uint8_t stage, std::uint8_t option,
                              const std::string &sourcePath, const std::string &lines,
                              std::uint32_t extra, std::uint8_t condition, std::uint32_t value,
                              std::uint8_t undoAction, std::uint8_t action,
                              std::int32_t fileIndex) {
  if (NumberFiles && !sourcePath.empty() && action == 3 && fileIndex >= 0)
    fileIndex = nextFileIndex_++;
  return TQVCustomUIList::AddObject(stage, option, sourcePath, lines, extra, condition, value,
                                    undoAction, action, fileIndex);
}

// Entries 0 to 5 are the settings, tagged text, welcome picture, licence, read-me and finish skin,
// in the order WriteHeader adds them. The return value 6 is the number of entries used.
int TQVInstallList::ReadHeader(TQVResReader &reader) {
  if (reader.Count() < 6)
    throw EQVInstFormatError("Install package with " + std::to_string(reader.Count()) +
                             " entries where at least 6 are needed");
  const TQVResEntry first = reader.GetEntry(0);
  // Entry 0 must be of a non-negative kind and exactly the settings size; WriteHeader stores it as
  // kind 5.
  if (first.Kind < 0 || first.Size != TQVInstallSettings::Size)
    throw EQVInstFormatError("Settings record (entry 0) of kind " + std::to_string(first.Kind) +
                             " and " + std::to_string(first.Size) +
                             " bytes where a stored record of " +
                             std::to_string(TQVInstallSettings::Size) + " bytes was expected");
  Settings =
      TQVInstallSettings::Load(ReadEntry(reader, 0, TQVInstallSettings::Size, "Settings record"));
  // The groups and the file entries must lie inside the container.
  const std::uint64_t objects =
      std::uint64_t(Settings.Stage0Count) + Settings.Stage1Count + Settings.RestCount;
  if (6 + objects > static_cast<std::uint64_t>(reader.Count()))
    throw EQVInstFormatError("Settings record counts " + std::to_string(objects) +
                             " objects but the package has " + std::to_string(reader.Count()) +
                             " entries");
  // Each entry is read with its own size limit, passed to ReadEntry.
  TaggedText = ReadEntry(reader, 1, QVMaxRecordSize, "Tagged text");
  WelcomePicture = ReadEntry(reader, 2, QVMaxDocumentSize, "Welcome picture");
  LicenceText = ReadEntry(reader, 3, QVMaxDocumentSize, "Licence text");
  ReadmeText = ReadEntry(reader, 4, QVMaxDocumentSize, "Read-me text");
  FinishSkin = ReadEntry(reader, 5, QVMaxDocumentSize, "Finish-page skin");
  return 6;
}

// Once the objects are loaded, their number must equal the three counts of the settings record.
void TQVInstallList::CheckObjects() {
  const std::uint64_t objects =
      std::uint64_t(Settings.Stage0Count) + Settings.Stage1Count + Settings.RestCount;
  if (objects != Items.size())
    throw EQVInstFormatError("Settings record counts " + std::to_string(objects) +
                             " objects but the package holds " + std::to_string(Items.size()));
}

// Objects are regrouped as stage 0, then stage 1, then all other stages, keeping their order
// within each group. DetectOldVersions reads the first Stage0Count objects, and Install starts
// after the first two groups. For example, stages [3, 0, 1, 0] become [0, 0, 1, 3] with counts 2,
// 1 and 1.
void TQVInstallList::WriteHeader(TQVResWriter &writer) {
  std::vector<TQVInstallObject> regrouped;
  regrouped.reserve(Items.size());
  std::uint32_t counts[3] = {0, 0, 0};
  for (int group = 0; group < 3; ++group)
    for (const TQVInstallObject &o : Items) {
      const int g = o.Stage == 0 ? 0 : o.Stage == 1 ? 1 : 2;
      if (g != group) continue;
      regrouped.push_back(o);
      ++counts[g];
    }
  // File entries follow the objects that carry a source, in their new order.
  std::int32_t file = 0;
  // Every object with a source takes a file number, but only copy objects with a non-negative
  // index store it. So if sources sit on A (action 3), B (action 5) and C (action 3), A gets 0 and
  // C gets 2.
  for (TQVInstallObject &o : regrouped)
    if (!o.SourcePath.empty()) {
      if (o.Action == 3 && o.FileIndex >= 0) o.FileIndex = file;
      ++file;
    }
  Items = std::move(regrouped);
  Settings.Stage0Count = counts[0];
  Settings.Stage1Count = counts[1];
  Settings.RestCount = counts[2];
  if (Settings.Revision == 0) Settings.Revision = 9;
  // Entries are added in the order ReadHeader expects: settings first, then the five texts.
  writer.AddString(5, Settings.Store());
  writer.AddString(-3, TaggedText);
  writer.AddString(-1, WelcomePicture);
  writer.AddString(-3, LicenceText);
  writer.AddString(-3, ReadmeText);
  writer.AddString(-12, FinishSkin);
}

// The globals are cleared first and the program-files rule applied before DefaultInstallDir is
// expanded, so the <pf> in it sees a moved folder. Group is taken without expansion.
void TQVInstallList::SetGlobals() {
  ClearInstallGlobals();
  ApplyProgramFilesRule(AllUsers());
  TQVInstallGlobals &g = InstallGlobals();
  g.Install = IncludeDelimiter(::ExpandMacros(Settings.DefaultInstallDir));
  g.Group = Settings.DefaultGroup;
}

// The global function is called with :: because this member's name hides it.
std::string TQVInstallList::ExpandMacros(const std::string &text) const {
  return ::ExpandMacros(text);
}

// ---- Older versions

bool TQVInstallList::CandidateMatches(const TQVInstallObject &o, const std::string &candidate,
                                      const std::string &lower, const std::string &upper) const {
  // A missing file never matches. The object's Option picks the bounds test that VersionInBounds
  // applies.
  if (!FileExists(candidate)) return false;
  std::string version;
  ReadFileVersionText(candidate, version);
  return VersionInBounds(TextToVersion(version), TextToVersion(lower), TextToVersion(upper),
                         o.Option);
}

// Only stage-0 objects are scanned. Actions 20 and 22 fill Old, and 21 and 23 fill UpdateDir; 20
// and 21 find the file through a registry uninstall command, and 22 and 23 name it directly. The
// first match of each kind wins.
void TQVInstallList::DetectOldVersions() {
  TQVInstallGlobals &g = InstallGlobals();
  // The minimum guards against a settings count larger than the number of objects.
  const int stage0 = std::min<int>(Count(), static_cast<int>(Settings.Stage0Count));
  bool oldFound = false, updateFound = false;
  for (int i = 0; i < stage0; ++i) {
    const TQVInstallObject &o = Items[static_cast<std::size_t>(i)];
    if (o.Action < 20 || o.Action > 23) continue;
    const bool fillsOld = o.Action == 20 || o.Action == 22;
    if ((fillsOld && oldFound) || (!fillsOld && updateFound)) continue;
    const std::vector<std::string> lines = SplitLines(::ExpandMacros(o.Lines));
    std::string candidate, lower, upper;
    // Registry-kind lines are the key, the value name, the file name relative to the program
    // folder, and the lower and upper version bounds.
    if (o.Action <= 21) {
      if (lines.size() < 5) continue;
      std::string command;
      try {
        TQVRegistry reg;
        // Value holds the root key, remapped for users without administrator rights.
        reg.SetRootKey(EffectiveRoot(o.Value));
        if (!reg.OpenKeyReadOnly("\\" + lines[0])) continue;
        command = reg.ReadString(lines[1]);
      } catch (const std::exception &) {
        continue;
      }
      if (command.empty()) continue;
      candidate = FolderOfPath(ProgramPathOf(command)) + lines[2];
      lower = lines[3];
      upper = lines[4];
    } else {
      // File-kind lines are the file path, and the lower and upper bounds.
      if (lines.size() < 3) continue;
      candidate = lines[0];
      lower = lines[1];
      upper = lines[2];
    }
    if (!CandidateMatches(o, candidate, lower, upper)) continue;
    if (fillsOld) {
      g.Old = FolderOfPath(candidate);
      oldFound = true;
    } else {
      g.UpdateDir = FolderOfPath(candidate);
      updateFound = true;
    }
  }
}

bool TQVInstallList::FindIn(const std::string &directory, int actionA, int actionB) {
  const int stage0 = std::min<int>(Count(), static_cast<int>(Settings.Stage0Count));
  const std::string dir = IncludeDelimiter(directory);
  for (int i = 0; i < stage0; ++i) {
    const TQVInstallObject &o = Items[static_cast<std::size_t>(i)];
    if (o.Action != actionA && o.Action != actionB) continue;
    const std::vector<std::string> lines = SplitLines(::ExpandMacros(o.Lines));
    if (o.Action == actionA) {
      if (lines.size() >= 5 && CandidateMatches(o, dir + lines[2], lines[3], lines[4])) return true;
    } else if (lines.size() >= 3 &&
               CandidateMatches(o, dir + NameOfPath(lines[0]), lines[1], lines[2])) {
      return true;
    }
  }
  return false;
}

bool TQVInstallList::OldVersionIn(const std::string &directory) {
  return FindIn(directory, 20, 22);
}

bool TQVInstallList::InstallationIn(const std::string &directory) {
  return FindIn(directory, 21, 23);
}

// ---- Uninstall entry and the run

void TQVInstallList::AddUninstallEntry() {
  // Nothing is added unless WriteUninstall is on.
  if (!WriteUninstall()) return;
  // Without a name the entry would be the system's uninstall key itself.
  if (Trim(Settings.UninstallName).empty()) {
    // The same log object as the one appended at the end of the full entry.
    AddObject(3, 0, {}, "<logname>", 0, 0, 0, 4, 0, 0);
    return;
  }
  const std::string key = kUninstallKey + Settings.UninstallName;
  // Creates the key under the machine root (action 13), undone by deleting it when empty (14).
  // Install passes this root through EffectiveRoot.
  AddObject(6, 0, {}, key, 0, 0, HKEY_LOCAL_MACHINE, 14, 13, 0);
  const std::pair<const char *, std::string> values[] = {
      {"DisplayName", Settings.ProgramName},
      {"DisplayVersion", Settings.VersionText()},
      {"Publisher", Settings.Publisher},
      {"URLInfoAbout", Settings.InfoURL},
      {"URLUpdateInfo", Settings.UpdateURL},
      {"HelpLink", Settings.HelpLink},
      {"Contact", Settings.Contact},
      {"Comments", Settings.Comments1 + Settings.Comments2},
      {"UninstallString", "\"<logexe>\" \"<logname>\""}};
  // Each value becomes an object of key, name and data joined by CR LF (action 15, undo 16).
  // Macros such as <logexe> stay unexpanded until Install expands each object's Lines.
  for (const auto &[name, data] : values)
    AddObject(6, 14, {}, JoinLines({key, name, data}), 0, 0, HKEY_LOCAL_MACHINE, 16, 15, 0);
  AddObject(3, 0, {}, "<logname>", 0, 0, 0, 4, 0, 0);
}

// Reads the package at StartPos, sets the log globals, fills the undo header and then runs only
// the objects after the stage-0 and stage-1 groups.
bool TQVInstallList::Install(TQVUndoList &undo, TQVUndoList &tempUndo, TStream &package) {
  FailureText.clear();
  TQVResReader reader(StartPos);
  reader.Stream = &package;
  if (!reader.ReadHeader())
    throw EQVInstFormatError("No install package at offset " + std::to_string(StartPos));
  reader.MaxInflatedSize = INT64_MAX;
  TQVInstallGlobals &g = InstallGlobals();
  // These are set before the header copies them and before any object expands <logexe> or
  // <logname>.
  g.LogExe = ::ExpandMacros(Settings.UninstallerPath);
  g.LogName = ::ExpandMacros(Settings.LogPath);

  undo.Clear();
  TQVUndoHeader &h = undo.UHeader;
  h = TQVUndoHeader();
  h.Format = TQVInstallSettings::CurrentFormat;
  h.Revision = Settings.Revision;
  h.AppName = Settings.ProgramName;
  h.UninstallName = Settings.UninstallName;
  h.RunningCheckNames = ::ExpandMacros(Settings.RunningCheckNames);
  h.InstallDir = g.Install;
  h.UninstallerPath = g.LogExe;
  h.LogPath = g.LogName;
  // Keeps the two low bits of the settings flags and adds 4 for an all-users install.
  h.Flags = (Settings.Flags & 3u) | (AllUsers() ? 4u : 0u);
  // Only folders this installation makes (or made before) are offered for
  // clean-up: a folder the user had may hold anything.
  undo.TaggedText = CleanDirsForLog(TaggedText, LoggedCleanDirs(g.LogName));
  tempUndo.Clear();

  // Worked out once before the loop, so files written during the run do not change conditions 1
  // and 2. Conditions 3 and 4 see only an Old that DetectOldVersions set before this call.
  const bool installationFound = InstallationIn(g.Install);
  const bool oldFound = !g.Old.empty();
  const TQVActionContext context{&reader, FirstFileEntry()};
  // n is the number of objects that can run, and max(n, 1) avoids a division by zero. For example,
  // begin 10, Count 30 and i = 15 give 25%.
  const int begin =
      std::min<int>(Count(), static_cast<int>(Settings.Stage0Count + Settings.Stage1Count));
  const int n = Count() - begin;
  for (int i = begin; i < Count(); ++i) {
    const TQVInstallObject &source = Items[static_cast<std::size_t>(i)];
    bool runs = false;
    switch (source.Condition) {
    case 0:
      runs = true;
      break;
    case 1:
      runs = installationFound;
      break;
    case 2:
      runs = !installationFound;
      break;
    case 3:
      runs = oldFound;
      break;
    case 4:
      runs = !oldFound;
      break;
    case QVConditionAutostart:
      runs = OfferAutostart() && g.Autostart;
      break;
    // An unknown condition never runs.
    default:
      runs = false;
      break;
    }
    if (!runs) continue;
    // Condition, Extra and SourcePath are left out of the copy, so logged objects keep 0 and an
    // empty source.
    TQVInstallObject o;
    o.Stage = source.Stage;
    o.Option = source.Option;
    o.FileIndex = source.FileIndex;
    o.Action = source.Action;
    o.UndoAction = source.UndoAction;
    o.Value = source.Value;
    o.Lines = ::ExpandMacros(source.Lines);
    const std::string line0 = o.Line(0);
    if (!o.LineList().empty())
      Progress(o.Stage, line0, static_cast<int>(std::lround(100.0 * (i - begin) / std::max(n, 1))));
    // The root is remapped before the action, so the logged object names the root that was
    // actually used.
    if (o.Action >= 13 && o.Action <= 16) o.Value = EffectiveRoot(o.Value);
    // Folders that the action creates on the way to its target are recorded
    // too, outermost first, so that uninstalling removes them last (and only
    // when they are empty).
    const std::vector<std::string> missing = MissingFoldersAbove(CreatedPathOf(o));
    // Keys made on the way to a new key are recorded the same way.
    const std::vector<std::string> missingKeys =
        o.Action == 13 ? MissingKeysAbove(o.Value, line0) : std::vector<std::string>();
    // BeforeAction, when set, sees the object just before its action runs.
    if (BeforeAction) BeforeAction(o);
    bool done = false;
    try {
      done = RunInstallAction(o.Action, o, context);
    } catch (const EQVInstFileCreateError &e) {
      const std::string text =
          RS(RSCannotCreateFile) + line0 + (e.Reason.empty() ? "" : " (" + e.Reason + ")");
      MessageDialog(text + "\r\nTry restarting your computer and start the setup again.", "Error",
                    mtError, MsgButtons(TQVButtonSet::OK), 0);
      done = false;
      if (StopOnCreateError) {
        FailureText = text;
        return false;
      }
    } catch (const std::exception &) {
      FailureText = "Setup error creating " + line0;
      MessageDialog(FailureText + "\r\nTry restarting your computer and start the setup again.",
                    "Error", mtError, MsgButtons(TQVButtonSet::OK), 0);
      return false;
    }
    // Stage 9 objects go to tempUndo whether their action succeeded or not.
    if (o.Stage == 9) {
      tempUndo.Items.push_back(o);
      continue;
    }
    if (!done) continue;
    // Only folders that exist after the action are logged. They are pushed before the object, with
    // the new keys after them.
    for (const std::string &folder : missing) {
      if (!DirectoryExists(folder)) continue;
      TQVInstallObject made;
      made.Stage = o.Stage;
      made.Action = 1;     // create folder
      made.UndoAction = 2; // remove the folder when empty
      made.Lines = folder;
      undo.Items.push_back(made);
    }
    for (const std::string &key : missingKeys) {
      TQVInstallObject made;
      made.Stage = o.Stage;
      made.Action = 13;     // create key
      made.UndoAction = 14; // delete the key when empty
      made.Value = o.Value;
      made.Lines = key;
      undo.Items.push_back(made);
    }
    undo.Items.push_back(o);
  }
  // Returns true even when some objects failed with create errors.
  return true;
}

// Stages not listed here give an empty text.
std::string InstallStageText(int stage) {
  switch (stage) {
  case 1:
    return RS(RSImporting);
  case 2:
    return RS(RSCreatingDirectories);
  case 3:
    return RS(RSCopyingFiles);
  case 4:
  case 5:
    return RS(RSCreatingProgramFoldersAndIcons);
  case 6:
    return RS(RSWritingRegistryEntries);
  case 7:
    return RS(RSRegisteringFiles);
  case 8:
  case 9:
    return RS(RSInitializing);
  default:
    return {};
  }
}

// Only stages 2 to 7 have a text here; every other stage gives "".
std::string UninstallStageText(int stage) {
  switch (stage) {
  case 2:
    return RS(RSRemovingProgramDirectories);
  case 3:
    return RS(RSRemovingProgramFiles);
  case 4:
  case 5:
    return RS(RSRemovingProgramFoldersAndIcons);
  case 6:
    return RS(RSRemovingProgramRegistryEntries);
  case 7:
    return RS(RSUnregisteringFiles);
  default:
    return {};
  }
}
