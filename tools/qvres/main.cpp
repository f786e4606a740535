// qvres: lists, extracts and creates resource containers.
//
//   qvres list FILE [--offset N]     (a catalogue's items are shown too)
//   qvres extract FILE INDEX OUTFILE [--offset N]
//   qvres create OUTFILE --version HEX KIND:INFILE...
#include "foundation/QVFiles.h"
#include "foundation/QVRStream.h"
#include "foundation/QVStream.h"
#include "foundation/QVStrings.h"
#include "setup/catalogue/QVDlFile.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

int Usage() {
  std::fprintf(stderr, "usage: qvres list FILE [--offset N]\n"
                       "       qvres extract FILE INDEX OUTFILE [--offset N]\n"
                       "       qvres create OUTFILE --version HEX KIND:INFILE...\n");
  return 2;
}

// Takes "--offset N" out of args; false when N is not a number.
bool TakeOffset(std::vector<std::string> &args, std::int32_t &offset) {
  // The offset stays 0 when no "--offset" is given.
  offset = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Only the first "--offset" is handled. It and its value are removed so the remaining
    // arguments can be counted: {"a.res", "--offset", "16"} leaves {"a.res"} with offset 16.
    if (args[i] != "--offset") continue;
    if (i + 1 >= args.size()) return false;
    // -1 marks unreadable text, so it fails the range check together with negative values and
    // values above INT32_MAX.
    const long long v = StrToInt64Def(args[i + 1], -1);
    if (v < 0 || v > INT32_MAX) return false;
    offset = static_cast<std::int32_t>(v);
    args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
    return true;
  }
  return true;
}

// One catalogue item below its entry, a field a line; false when the entry
// is not a whole item record.
bool ListItem(TQVResReader &reader, int index) {
  try {
    // The entry's bytes are parsed as an item record. A parse failure is caught below and reported
    // as damage.
    const TQVDlContents item = ReadItemRecord(reader.ReadToString(index));
    const TQVDlIntegrity integrity = item.Integrity();
    std::printf("  type %u group %d product %d flags %u size %u picture %zu\n",
                unsigned(item.ItemType), item.Group, item.Product, item.Flags, item.Size,
                item.Picture.size());
    const std::pair<const char *, const std::string *> fields[] = {
        {"title", &item.Title},
        {"version", &item.Version},
        {"required", &item.Required},
        {"excluded", &item.Excluded},
        {"description", &item.Description},
        {"ftp", &item.FTPServer},
        {"url", &item.DownloadURL},
        {"info", &item.InfoURL},
        {"local", &item.LocalPath},
        {"params", &item.Parameters}};
    // Only fields that hold text are printed.
    for (const auto &[name, value] : fields)
      if (!value->empty()) std::printf("  %s: %s\n", name, value->c_str());
    // A negative integrity size is not printed.
    if (integrity.Size >= 0) std::printf("  checked size: %lld\n", (long long)integrity.Size);
    if (!integrity.SHA256.empty())
      std::printf("  sha256: %s\n", DigestToHex(integrity.SHA256).c_str());
    return true;
  } catch (const std::exception &e) {
    std::printf("  damaged: %s\n", e.what());
    return false;
  }
}

int List(std::vector<std::string> args) {
  std::int32_t offset;
  // The offset is taken out first, so exactly one file argument must remain.
  if (!TakeOffset(args, offset) || args.size() != 1) return Usage();
  TQVResReader probe(offset);
  TFileStream file(args[0], fmOpenRead);
  probe.Stream = &file;
  if (!probe.ReadHeader()) {
    std::fprintf(stderr, "qvres: %s: the header or directory cannot be read\n", args[0].c_str());
    return 1;
  }
  std::printf("%08X\n", probe.Version);
  // Entries are parsed as items only when the header's version equals kQVCatalogueVersion.
  const bool catalogue = probe.Version == kQVCatalogueVersion;
  int status = 0;
  for (int i = 0; i < probe.Count(); ++i) {
    const TQVResEntry e = probe.GetEntry(i);
    std::printf("%d %d %u\n", i, e.Kind, e.Size);
    // A damaged item makes the exit status 1, but the listing goes on with the next entry.
    if (catalogue && !ListItem(probe, i)) status = 1;
  }
  return status;
}

int Extract(std::vector<std::string> args) {
  std::int32_t offset;
  if (!TakeOffset(args, offset) || args.size() != 3) return Usage();
  TQVResReader reader(offset);
  TFileStream file(args[0], fmOpenRead);
  reader.Stream = &file;
  if (!reader.ReadHeader()) {
    std::fprintf(stderr, "qvres: %s: the header or directory cannot be read\n", args[0].c_str());
    return 1;
  }
  // The index must be a number from 0 to Count() - 1. Text that is no number gives -1 and is
  // refused.
  const long long index = StrToInt64Def(args[1], -1);
  if (index < 0 || index >= reader.Count()) {
    std::fprintf(stderr, "qvres: %s: no entry %s (the container has %d)\n", args[0].c_str(),
                 args[1].c_str(), reader.Count());
    return 1;
  }
  // Deliver into memory first so that a damaged entry leaves no partial file.
  const std::string bytes = reader.ReadToString(static_cast<int>(index));
  WriteFileSafely(args[2], bytes);
  return 0;
}

int Create(std::vector<std::string> args) {
  if (args.size() < 3 || args[1] != "--version") return Usage();
  // The "$" prefix makes the version text be read as hexadecimal. Unreadable text gives -1, and
  // values above 0xFFFFFFFF are refused as well.
  const long long version = StrToInt64Def("$" + args[2], -1);
  if (version < 0 || version > 0xFFFFFFFFll) {
    std::fprintf(stderr, "qvres: bad version %s (eight hexadecimal digits)\n", args[2].c_str());
    return 2;
  }
  TQVResWriter writer(static_cast<std::uint32_t>(version), false);
  for (std::size_t i = 3; i < args.size(); ++i) {
    const std::size_t colon = args[i].find(':');
    // An argument without a colon, or whose kind is no number, gives INT64_MIN, which fails the
    // 32-bit range check below. "3:a.bin" adds a.bin as kind 3.
    const long long kind =
        colon == std::string::npos ? INT64_MIN : StrToInt64Def(args[i].substr(0, colon), INT64_MIN);
    if (kind < INT32_MIN || kind > INT32_MAX) {
      std::fprintf(stderr, "qvres: bad entry %s (KIND:INFILE)\n", args[i].c_str());
      return 2;
    }
    // Everything after the first colon is the file name, so the name itself may contain colons.
    writer.AddFile(static_cast<std::int32_t>(kind), args[i].substr(colon + 1));
  }
  SaveFileSafely(args[0], [&](TStream &out) { writer.SaveToStream(out); });
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  // With no command at all, only the usage is printed.
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  try {
    if (command == "list") return List(args);
    if (command == "extract") return Extract(args);
    if (command == "create") return Create(args);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "qvres: %s\n", e.what());
    return 1;
  }
  // Unknown commands reach this line and print the usage, exiting with 2.
  return Usage();
}
