// Text dumps of packages and logs.
#include "setup/engine/QVInstDump.h"

#include "foundation/QVRStream.h"
#include "foundation/QVStream.h"
#include "setup/engine/QVInstallList.h"
#include "setup/engine/QVPackageOffset.h"
#include "setup/engine/QVUndoList.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

// Formats as "0x" and eight zero-padded uppercase hex digits, so 255 becomes "0x000000FF"; the
// 16-byte buffer holds those ten characters and the terminator.
std::string Hex(std::uint32_t v) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", v);
  return buffer;
}

// Control characters other than the line breaks between lines are shown as
// \xNN, so one object stays on one line.
std::string Printable(const std::string &text) {
  std::string out;
  // Each byte is read as unsigned char, so bytes of 128 and above are kept as they are and
  // multi-byte UTF-8 text passes through unchanged.
  for (unsigned char c : text) {
    // A tab (9) is written as the four characters "\x09", and DEL (127) as "\x7F".
    if (c < 32 || c == 127) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Gives one "name: value" line, with the value escaped by Printable.
std::string Field(const char *name, const std::string &value) {
  return std::string(name) + ": " + Printable(value) + "\n";
}

// The text is first cut at its line breaks by SplitLines, so Printable only has to escape the
// other control bytes; each line is then indented by two spaces under the heading.
std::string TaggedTextBlock(const std::string &text) {
  std::string out = "tagged text:\n";
  for (const std::string &line : SplitLines(text))
    out += "  " + Printable(line) + "\n";
  return out;
}

// Both the package and the log are passed here as the shared list type, so objects print the same
// way in both dumps: the count, then one "#index" line each, numbered from 0.
std::string Objects(const TQVCustomUIList &list) {
  std::string out = "objects: " + std::to_string(list.Count()) + "\n";
  for (int i = 0; i < list.Count(); ++i)
    out += "  #" + std::to_string(i) + " " + DumpObject(list.Items[static_cast<std::size_t>(i)]) +
           "\n";
  return out;
}

} // namespace

std::string DumpObject(const TQVInstallObject &o) {
  std::string out = "stage " + std::to_string(o.Stage) + " action " + std::to_string(o.Action) +
                    " undo " + std::to_string(o.UndoAction) + " option " +
                    std::to_string(o.Option) + " condition " + std::to_string(o.Condition) +
                    " value " + Hex(o.Value) + " file " + std::to_string(o.FileIndex);
  // Extra appears only when it is nonzero, so most object lines leave it out.
  if (o.Extra) out += " extra " + Hex(o.Extra);
  // Each of the object's lines follows a " | " separator, which keeps the whole object on one
  // output line.
  for (const std::string &line : o.LineList())
    out += " | " + Printable(line);
  return out;
}

// Settings print in a fixed order. The welcome picture, licence, read-me and finish skin print
// only as byte counts, and the two comment parts are joined into one field.
std::string DumpPackage(const TQVInstallList &list) {
  const TQVInstallSettings &s = list.Settings;
  std::string out = "install package\n";
  out += "format: " + std::to_string(s.Format) + " revision " + std::to_string(s.Revision) + "\n";
  out += "product: " + std::to_string(s.ProductNumber) + "\n";
  out += "version: " + s.VersionText() + "\n";
  out += Field("copyright", s.Copyright) + Field("program", s.ProgramName) +
         Field("uninstall name", s.UninstallName) + Field("running check", s.RunningCheckNames) +
         Field("install dir", s.DefaultInstallDir) + Field("group", s.DefaultGroup) +
         Field("uninstaller", s.UninstallerPath) + Field("log", s.LogPath);
  out += "background: " + Hex(s.BackgroundColor) + "\n";
  out += "flags: " + Hex(s.Flags) + "\n";
  out += "counts: stage 0 " + std::to_string(s.Stage0Count) + ", stage 1 " +
         std::to_string(s.Stage1Count) + ", rest " + std::to_string(s.RestCount) + "\n";
  out += Field("publisher", s.Publisher) + Field("info url", s.InfoURL) +
         Field("help link", s.HelpLink) + Field("update url", s.UpdateURL) +
         Field("contact", s.Contact) + Field("comments", s.Comments1 + s.Comments2);
  out += "welcome picture: " + std::to_string(list.WelcomePicture.size()) + " bytes\n";
  out += "licence: " + std::to_string(list.LicenceText.size()) + " bytes\n";
  out += "read-me: " + std::to_string(list.ReadmeText.size()) + " bytes\n";
  out += "finish skin: " + std::to_string(list.FinishSkin.size()) + " bytes\n";
  out += TaggedTextBlock(list.TaggedText);
  return out + Objects(list);
}

std::string DumpLog(const TQVUndoList &list) {
  const TQVUndoHeader &h = list.UHeader;
  std::string out = "uninstall log\n";
  out += "format: " + std::to_string(h.Format) + " revision " + std::to_string(h.Revision) + "\n";
  out += Field("program", h.AppName) + Field("uninstall name", h.UninstallName) +
         Field("running check", h.RunningCheckNames) + Field("install dir", h.InstallDir) +
         Field("uninstaller", h.UninstallerPath) + Field("log", h.LogPath);
  out += "flags: " + Hex(h.Flags) + "\n";
  out += TaggedTextBlock(list.TaggedText);
  return out + Objects(list);
}

std::string DumpInstallFile(const std::string &path) {
  std::unique_ptr<TFileStream> file;
  // A failure to open the file is rethrown as EQVInstFormatError, so callers catch a single
  // exception type for every unreadable input.
  try {
    file = std::make_unique<TFileStream>(path, fmOpenRead);
  } catch (const EStreamError &e) {
    throw EQVInstFormatError(e.what());
  }
  std::int32_t start = 0;
  // The probe reader reads only the container header, first at position 0, to check whether the
  // file starts with a container of the expected version.
  TQVResReader probe(0);
  probe.Stream = file.get();
  if (!probe.ReadHeader() || probe.Version != QVInstContainerVersion) {
    // Perhaps a setup program with its package appended.
    std::ifstream in(path, std::ios::binary);
    // The whole file is read into memory so that ReadPackageOffset can search it for the offset
    // slot of a setup program.
    const std::string image((std::istreambuf_iterator<char>(in)), {});
    std::uint32_t offset = 0;
    if (!ReadPackageOffset(image, offset))
      throw EQVInstFormatError(path + " is neither a package, a log nor a setup program");
    // The slot may hold QVNoPackage, or an offset at or past the end of the file; neither points
    // at an appended package.
    if (offset == QVNoPackage || offset >= image.size())
      throw EQVInstFormatError(path + " is a setup program without a package");
    start = static_cast<std::int32_t>(offset);
    // The header is read again at the offset. Both loaders below are given the same start, so
    // entry positions are counted from it.
    probe.StartPos = start;
    if (!probe.ReadHeader() || probe.Version != QVInstContainerVersion)
      throw EQVInstFormatError("No package at offset " + std::to_string(start) + " of " + path);
  }
  // A log is recognised only by its first entry having exactly the size of an uninstall header.
  // Anything else, including a container with no entries, is loaded as a package.
  if (probe.Count() > 0 && probe.GetEntry(0).Size == TQVUndoHeader::Size) {
    TQVUndoList log;
    log.StartPos = start;
    log.LoadFromStream(*file, true);
    return DumpLog(log);
  }
  TQVInstallList package;
  package.StartPos = start;
  package.LoadFromStream(*file, true);
  std::string out = DumpPackage(package);
  // The offset line is added only for a package found inside a setup program. A log that is found
  // at an offset gets no such line.
  if (start) out = "offset: " + std::to_string(start) + "\n" + out;
  return out;
}
