// Export of entries to files: one RTF or text file per entry, or one RTF or
// text file that joins them with a separator line.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TNbObject;
struct TRtfDocument;

enum TNbExportFormat {
  nbxRtfEach = 0, // one ".rtf" file per entry in the folder path: its content unchanged
  nbxTxtEach = 1, // one ".txt" file per entry in the folder path: its plain text
  nbxRtfOne = 2,  // the file path: the entries' rich text, joined by NbJoinedDocument
  nbxTxtOne = 3,  // the file path: the entries' plain text, joined by NbJoinedText
};

struct TNbExportEvents {
  // A file that could not be written, by its name (the caller shows "Cannot
  // save %s."). The file is then not there (one per entry), or the file that
  // was at the path is as it was (one for all); the export goes on.
  std::function<void(const std::string &fileName)> OnFileError;
  // After each entry: entries done of the total.
  std::function<void(int done, int total)> OnProgress;
  // Asked after each entry: true stops the export there. The files of one
  // entry each written so far stay, each whole; a file of all the entries is
  // not written, and one that was at the path stays as it was.
  std::function<bool()> Cancelled;
};

// Writes the entries, in the order given, in a format. For the formats of one
// file per entry, path is the folder (a "/" is added when missing; the folder
// must exist) and each file gets a name of its own (NbExportFileName made
// unique by UniqueFileName's numbering): no existing file is ever overwritten.
// For the formats of one file, path is that file, written through a temporary
// file and a rename, so an existing file there is replaced only when the new
// one is whole. Text files are Windows-1252 with CR LF line ends. Returns the
// number of files written.
int NbExportEntries(const std::vector<TNbObject *> &entries, const std::string &path,
                    TNbExportFormat format, const TNbExportEvents &events = {});

// The name of an entry's own file, before it is made unique: folder, the title
// made file-safe (FileSafeName) in UTF-8, extension. An entry without a title
// takes its id made file-safe (a diary day 2004/05/06 gives "2004 05 06"), and
// one without either "entry". The name is cut at a character so that with the
// extension and ten digits of numbering it fits the 255 bytes a Linux file name
// may have.
std::string NbExportFileName(const TNbObject &entry, const std::string &folder,
                             std::string_view extension);

// The separator line between joined entries: "===>>> " + RSUPNext + " <<<===".
std::string NbExportSeparator();

// The text file of nbxTxtOne: for each entry its plain text (Windows-1252),
// CR LF, an empty line, the separator line and an empty line.
std::string NbJoinedText(const std::vector<TNbObject *> &entries);

// The document of nbxRtfOne: each entry's paragraphs, then three empty
// paragraphs, the separator and three more. Each entry keeps its fonts, colours,
// pictures and objects (the font tables are merged); content that is not RTF
// counts as plain text, a paragraph a line.
TRtfDocument NbJoinedDocument(const std::vector<TNbObject *> &entries,
                              const std::function<void(int done)> &progress = {});
