// Skin manifest parsing.
#include "tools/skinbuild/SkinManifest.h"

#include "foundation/QVColors.h"
#include "foundation/QVStrings.h"
#include "skin/QVSkinFile.h"

#include <cstdio>
#include <regex>
#include <sstream>

namespace {

// Every parse error carries the manifest line it was found on.
[[noreturn]] void Fail(int line, const std::string &what) {
  throw ESkinManifestError("line " + std::to_string(line) + ": " + what);
}

// Accepts "7" as 7, or "B+3" as base+3 (5 in a version 11 manifest). A bad number after "B+"
// counts as -1000000, so the sum is negative and is rejected like any result outside 0 to 100000.
int EntryIndex(const std::string &word, int base, int line) {
  int index;
  if (word.rfind("B+", 0) == 0 || word.rfind("b+", 0) == 0)
    index = base + StrToIntDef(word.substr(2), -1000000);
  else
    index = StrToIntDef(word, -1);
  if (index < 0 || index > 100000) Fail(line, "bad entry \"" + word + "\"");
  return index;
}

// "none" gives 0x1FFFFFFF, the same value TStrip::Transparent defaults to. Otherwise the word is
// tried as a name known to IdentToColor, then as a number from 0 to 0xFFFFFFFF.
std::uint32_t ParseColor(const std::string &word, int line) {
  if (word == "none") return 0x1FFFFFFF;
  TColor c;
  if (IdentToColor(word, c)) return c;
  const long long v = StrToInt64Def(word, -1);
  if (v < 0 || v > 0xFFFFFFFFLL) Fail(line, "bad colour \"" + word + "\"");
  return std::uint32_t(v);
}

} // namespace

TSkinManifest ParseSkinManifest(const std::string &text, const std::string &folder) {
  TSkinManifest m;
  m.Folder = IncludeDelimiter(folder);
  int lineNo = 0;
  bool versionSeen = false;
  auto put = [&](int index, TSkinManifestEntry e) {
    if (index >= int(m.Entries.size())) m.Entries.resize(std::size_t(index) + 1);
    if (m.Entries[std::size_t(index)].Line)
      Fail(e.Line, "entry " + std::to_string(index) + " given twice");
    m.Entries[std::size_t(index)] = std::move(e);
  };
  for (const std::string &raw : SplitTextLines(text)) {
    ++lineNo;
    const std::string line = Trim(raw);
    // Skipped lines are still counted, so the reported line numbers match the file.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string kind, where;
    in >> kind;
    if (kind == "version") {
      in >> m.Version;
      if (m.Version != 5 && m.Version != 11) Fail(lineNo, "version must be 5 or 11");
      versionSeen = true;
      continue;
    }
    // Requiring "version" first fixes the base used by "B+n".
    if (!versionSeen) Fail(lineNo, "the manifest must start with \"version\"");
    in >> where;
    const int base = m.Version == 11 ? 2 : 0;
    const int index = EntryIndex(where, base, lineNo);
    TSkinManifestEntry e;
    e.Line = lineNo;
    std::string arg;
    // The argument is the rest of the line, so texts and paths may contain spaces.
    std::getline(in >> std::ws, arg);
    using K = TSkinManifestEntry::TKind;
    if (kind == "empty") {
      e.Kind = K::Empty;
    } else if (kind == "bitmap" || kind == "file" || kind == "appskin") {
      if (arg.empty()) Fail(lineNo, kind + " needs a file");
      e.Kind = kind == "bitmap" ? K::Bitmap : (kind == "file" ? K::File : K::AppSkin);
      e.Path = arg;
    } else if (kind == "series") {
      std::istringstream a(arg);
      std::string pattern;
      int first = 0, count = 0;
      // For example, "series B+0 btn%02d.bmp 1 3" in version 11 puts btn01.bmp, btn02.bmp and
      // btn03.bmp into entries 2, 3 and 4, all tagged with this line.
      a >> pattern >> first >> count;
      if (pattern.empty() || count <= 0 || count > 1000)
        Fail(lineNo, "series needs pattern first count");
      // The pattern goes to snprintf: exactly one integer conversion.
      if (!std::regex_match(pattern, std::regex("[^%]*%0?[0-9]?d[^%]*")))
        Fail(lineNo, "series pattern needs one %d");
      for (int k = 0; k < count; ++k) {
        char name[512];
        std::snprintf(name, sizeof name, pattern.c_str(), first + k);
        TSkinManifestEntry s;
        s.Kind = K::Bitmap;
        s.Path = name;
        s.Line = lineNo;
        // Each generated entry goes through put, so overlaps with other lines are reported.
        put(index + k, s);
      }
      continue;
    } else if (kind == "int") {
      e.Kind = K::Int;
      const long long v = StrToInt64Def(arg, INT64_MIN);
      // Unparsable text becomes INT64_MIN and is rejected. The range takes both signed and
      // unsigned 32-bit forms, so 4294967295 is stored as -1.
      if (v < INT32_MIN || v > UINT32_MAX) Fail(lineNo, "bad number \"" + arg + "\"");
      e.Numbers = {std::int32_t(std::uint32_t(v))};
    } else if (kind == "color") {
      e.Kind = K::Color;
      e.Numbers = {std::int32_t(ParseColor(arg, lineNo))};
    } else if (kind == "rect") {
      e.Kind = K::Rect;
      std::istringstream fields(arg);
      std::string field;
      for (int k = 0; k < 4; ++k) {
        std::getline(fields, field, ',');
        // Each field is trimmed and must fit in 32 signed bits.
        field = Trim(field);
        const long long v = StrToInt64Def(field, INT64_MIN);
        if (v < INT32_MIN || v > INT32_MAX) Fail(lineNo, "rect needs left,top,right,bottom");
        e.Numbers.push_back(std::int32_t(v));
      }
    } else if (kind == "text") {
      e.Kind = K::Text;
      e.Text = arg;
    } else {
      Fail(lineNo, "unknown kind \"" + kind + "\"");
    }
    put(index, std::move(e));
  }
  for (std::size_t i = 0; i < m.Entries.size(); ++i)
    if (!m.Entries[i].Line)
      throw ESkinManifestError("entry " + std::to_string(i) + " is not given");
  return m;
}

TAppSkinManifest ParseAppSkinManifest(const std::string &text) {
  TAppSkinManifest m;
  int lineNo = 0;
  // This manifest has no indexes: items are kept in file order.
  for (const std::string &raw : SplitTextLines(text)) {
    ++lineNo;
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "info") {
      std::string rest;
      std::getline(in >> std::ws, rest);
      if (rest.find('=') == std::string::npos) Fail(lineNo, "info needs name=value");
      // The whole "name=value" text is kept verbatim.
      m.Info.push_back(rest);
    } else if (kind == "images") {
      std::string colour, file;
      in >> colour;
      TAppSkinManifest::TStrip strip;
      strip.Transparent = ParseColor(colour, lineNo);
      // Words are read with >>, so these file names cannot contain spaces; the first word is the
      // colour.
      while (in >> file)
        strip.Files.push_back(file);
      if (strip.Files.empty()) Fail(lineNo, "images needs files");
      m.Strips.push_back(std::move(strip));
    } else if (kind == "form") {
      TAppSkinManifest::TForm form;
      in >> form.Name >> form.File;
      // Name is read first, so a line with a single word leaves File empty.
      if (form.File.empty()) Fail(lineNo, "form needs a name and a file");
      m.Forms.push_back(form);
    } else {
      Fail(lineNo, "unknown kind \"" + kind + "\"");
    }
  }
  return m;
}
