// Export of entries: file names, the joined text and document, and the writing.
#include "notebook/NbExport.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVFiles.h"
#include "foundation/QVRes.h"
#include "foundation/QVStream.h"
#include "foundation/QVStrings.h"
#include "notebook/NbData.h"
#include "richedit/RtfDocument.h"
#include "richedit/RtfPlainText.h"
#include "richedit/RtfReader.h"
#include "richedit/RtfWriter.h"

#include <algorithm>
#include <exception>

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::size_t kMaxNameBytes = 255; // NAME_MAX of Linux file systems
constexpr std::size_t kNumberingDigits = 10;

// The UTF-8 text cut to at most size bytes, at a character's start.
std::string_view CutUtf8(std::string_view text, std::size_t size) {
  if (text.size() <= size) return text;
  while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80)
    --size;
  return text.substr(0, size);
}

// The entry's plain text in Windows-1252 without the line end of its last line.
std::string PlainText(const TNbObject &entry) {
  std::string text = RtfToPlainText(entry.Content);
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, kCrLf) == 0)
    text.resize(text.size() - 2);
  return text;
}

void AppendJoinedText(std::string &out, const TNbObject &entry, const std::string &separator) {
  out += PlainText(entry);
  out += kCrLf;
  out += kCrLf;
  out += separator;
  out += kCrLf;
  out += kCrLf;
}

// Content that is not RTF, as a rich editor shows plain text: a paragraph a line.
TRtfDocument PlainDocument(std::string_view ansi) {
  TRtfDocument doc;
  std::size_t start = 0;
  while (start < ansi.size()) {
    std::size_t end = ansi.find_first_of(kCrLf, start);
    if (end == std::string_view::npos) end = ansi.size();
    doc.AddParagraph({});
    doc.AddText(AnsiToUtf8(ansi.substr(start, end - start)), {});
    if (end < ansi.size() && ansi[end] == '\r' && end + 1 < ansi.size() && ansi[end + 1] == '\n')
      ++end;
    start = end + 1;
  }
  return doc;
}

// Moves a document's paragraphs, pictures and objects to the end of joined,
// with its font numbers turned into those of joined's font table. The first
// document with a font table gives joined its default font, the first of all
// its language.
void AppendDocument(TRtfDocument &joined, TRtfDocument doc, bool first) {
  if (first) joined.Language = doc.Language;
  const bool joinedHadFonts = !joined.Fonts.empty();
  std::vector<int> fontMap(doc.Fonts.size());
  for (std::size_t i = 0; i < doc.Fonts.size(); ++i) {
    const auto it = std::find(joined.Fonts.begin(), joined.Fonts.end(), doc.Fonts[i]);
    fontMap[i] = static_cast<int>(it - joined.Fonts.begin());
    if (it == joined.Fonts.end()) joined.Fonts.push_back(doc.Fonts[i]);
  }
  const auto own = [&](int font) { return font >= 0 && font < static_cast<int>(fontMap.size()); };
  if (!joinedHadFonts && !fontMap.empty())
    joined.DefaultFont = fontMap[own(doc.DefaultFont) ? doc.DefaultFont : 0];
  // A run without a font of its own (its document has no font table) takes
  // joined's default, as it took the editor's.
  const auto mapFont = [&](int font) {
    return own(font) ? fontMap[font] : joined.Fonts.empty() ? -1 : joined.DefaultFont;
  };
  const int pictureBase = static_cast<int>(joined.Pictures.size());
  const int objectBase = static_cast<int>(joined.Objects.size());
  for (TRtfParagraph &para : doc.Paragraphs) {
    if (para.Format.Numbering.Font >= 0)
      para.Format.Numbering.Font = mapFont(para.Format.Numbering.Font);
    for (TRtfRun &run : para.Runs) {
      run.Format.Font = mapFont(run.Format.Font);
      if (run.Kind == TRtfRunKind::Picture) run.Index += pictureBase;
      if (run.Kind == TRtfRunKind::Object) run.Index += objectBase;
    }
    joined.Paragraphs.push_back(std::move(para));
  }
  for (TRtfPicture &picture : doc.Pictures)
    joined.Pictures.push_back(std::move(picture));
  for (TRtfObject &object : doc.Objects)
    joined.Objects.push_back(std::move(object));
}

void AppendSeparator(TRtfDocument &joined, const std::string &separatorUtf8) {
  TRtfCharFormat format;
  format.Font = joined.Fonts.empty() ? -1 : joined.DefaultFont;
  for (int i = 0; i < 3; ++i)
    joined.AddParagraph({});
  joined.AddParagraph({});
  joined.AddText(separatorUtf8, format);
  for (int i = 0; i < 3; ++i)
    joined.AddParagraph({});
}

// Writes a file through a temporary file; false (and OnFileError) on failure.
bool SaveOne(const std::string &path, const TNbExportEvents &events,
             const std::function<void(TStream &)> &write) {
  try {
    SaveFileSafely(path, write);
    return true;
  } catch (const std::exception &) {
    if (events.OnFileError) events.OnFileError(path);
    return false;
  }
}

} // namespace

std::string NbExportSeparator() {
  return "===>>> " + RS(RSUPNext) + " <<<===";
}

std::string NbExportFileName(const TNbObject &entry, const std::string &folder,
                             std::string_view extension) {
  std::string safe = FileSafeName(entry.Title);
  if (safe.empty()) safe = FileSafeName(entry.Id());
  if (safe.empty()) safe = "entry";
  const std::string utf8 = AnsiToUtf8(safe);
  const std::size_t room =
      kMaxNameBytes - std::min(kMaxNameBytes - 1, extension.size() + kNumberingDigits);
  std::string name = IncludeDelimiter(folder);
  name += TrimRight(CutUtf8(utf8, room));
  name += extension;
  return name;
}

std::string NbJoinedText(const std::vector<TNbObject *> &entries) {
  const std::string separator = NbExportSeparator();
  std::string out;
  for (const TNbObject *entry : entries)
    AppendJoinedText(out, *entry, separator);
  return out;
}

TRtfDocument NbJoinedDocument(const std::vector<TNbObject *> &entries,
                              const std::function<void(int done)> &progress) {
  const std::string separator = AnsiToUtf8(NbExportSeparator());
  TRtfDocument joined;
  int done = 0;
  for (const TNbObject *entry : entries) {
    const std::string_view content = entry->Content;
    AppendDocument(joined, IsRtf(content) ? ReadRtf(content) : PlainDocument(content), done == 0);
    AppendSeparator(joined, separator);
    if (progress) progress(++done);
  }
  return joined;
}

int NbExportEntries(const std::vector<TNbObject *> &entries, const std::string &path,
                    TNbExportFormat format, const TNbExportEvents &events) {
  const int total = static_cast<int>(entries.size());
  // Thrown past the file layer, which removes a file of all entries that is
  // not finished and keeps the old one.
  struct TCancelled {};
  const auto progress = [&](int done) {
    if (events.OnProgress) events.OnProgress(done, total);
    if (events.Cancelled && events.Cancelled()) throw TCancelled{};
  };
  int written = 0;
  try {
    switch (format) {
    case nbxRtfEach:
    case nbxTxtEach: {
      const bool rtf = format == nbxRtfEach;
      int done = 0;
      for (const TNbObject *entry : entries) {
        const std::string wanted = NbExportFileName(*entry, path, rtf ? ".rtf" : ".txt");
        std::string name = wanted;
        try {
          if (rtf)
            WriteNewFile(wanted, entry->Content.View(), name);
          else
            WriteNewFile(wanted, RtfToPlainText(entry->Content), name);
          ++written;
        } catch (const std::exception &) {
          if (events.OnFileError) events.OnFileError(name);
        }
        progress(++done);
      }
      break;
    }
    case nbxTxtOne: {
      const std::string separator = NbExportSeparator();
      // Written in pieces of a megabyte: the whole text is never held at once.
      constexpr std::size_t kPiece = std::size_t{1} << 20;
      written += SaveOne(path, events, [&](TStream &out) {
        std::string piece;
        piece.reserve(kPiece + kPiece / 4);
        int done = 0;
        for (const TNbObject *entry : entries) {
          AppendJoinedText(piece, *entry, separator);
          if (piece.size() >= kPiece) {
            out.WriteString(piece);
            piece.clear();
          }
          progress(++done);
        }
        out.WriteString(piece);
      });
      break;
    }
    case nbxRtfOne: {
      std::string rtf;
      try {
        rtf = WriteRtf(NbJoinedDocument(entries, progress));
      } catch (const std::exception &) {
        if (events.OnFileError) events.OnFileError(path); // out of memory
        break;
      }
      written += SaveOne(path, events, [&](TStream &out) { out.WriteString(rtf); });
      break;
    }
    }
  } catch (const TCancelled &) {
    // Stopped: what was written is whole, the rest is not begun.
  }
  return written;
}
