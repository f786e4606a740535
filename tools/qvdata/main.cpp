// qvdata: reads, prints, finds in, exports and re-enciphers the organizer's
// data files and lists rem.dat, for people recovering or scripting their data.
#include "foundation/QVCodepage.h"
#include "foundation/QVColors.h"
#include "foundation/QVDates.h"
#include "foundation/QVFiles.h"
#include "foundation/QVInputFile.h"
#include "foundation/QVRes.h"
#include "foundation/QVStrings.h"
#include "notebook/NbCrypt.h"
#include "notebook/NbData.h"
#include "notebook/NbExport.h"
#include "notebook/NbFind.h"
#include "notebook/NbImport.h"
#include "notebook/NbStrongCipher.h"
#include "notebook/NbVCard.h"
#include "organizer/core/ReminderCalendar.h"
#include "organizer/core/ReminderList.h"
#include "richedit/RtfPlainText.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <exception>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Printed on stderr, with exit status 2, whenever a command line does not parse.
constexpr const char *kUsage =
    "usage: qvdata dump FILE [--password P]\n"
    "       qvdata text FILE [--password P]\n"
    "       qvdata find FILE [--exact|--all|--any] [--format i|t|it] WORDS... [--password P]\n"
    "       qvdata export FILE --format rtf-each|rtf-one|txt-each|txt-one|vcard DEST [--password "
    "P]\n"
    "       qvdata import FILE SOURCE --format txt|rtf|csv|tsv|vcard|dat [--password P]\n"
    "       qvdata recrypt FILE --from P1 --to P2 [--strong]   (an empty password means plain)\n"
    "       qvdata reminders FILE\n"
    "       qvdata reminders FILE add --kind once|hourly|daily|weekly|monthly|yearly\n"
    "              --time HH:MM --title TEXT [--date YYYY-MM-DD] [--weekday 1-7 (1 Sunday)]\n"
    "              [--note TEXT] [--run FILE] [--sound FILE]\n"
    "       qvdata reminders FILE delete ID\n"
    "       qvdata reminders FILE import CALENDAR.ics | export CALENDAR.ics\n"
    "find prints the entries whose plain text holds the words (joined by spaces) without\n"
    "regard to case, one caption a line in the file's order: the exact phrase (the default),\n"
    "all or any of the keywords between commas. export writes one file per entry into the\n"
    "folder DEST (made when missing; no file is overwritten) or all entries into the file DEST.\n"
    "--password and --from read plain, legacy and strong files alike; recrypt writes the\n"
    "legacy cipher that older copies of the organizer read, or with --strong the strong one\n"
    "(authenticated, with a slow password hash).\n"
    "import adds the entries of SOURCE to FILE (made when missing) as the organizer's import\n"
    "does, and saves FILE safely; export --format vcard writes the entries as vCards 3.0.\n"
    "reminders import adds reminders for a calendar's events and to-dos and names the ones\n"
    "no reminder can repeat like; reminders export writes every reminder as an event.\n"
    "reminders add and delete change rem.dat safely (a file that did not read whole is left\n"
    "alone); the organizer takes the change at its next start. add prints the new id.\n"
    "Texts are printed in UTF-8; passwords and words are taken in UTF-8.\n";

struct TArgs {
  std::string command, file;
  std::map<std::string, std::string> options;
};

// Parses "COMMAND FILE [--name value]..."; nullopt for anything else.
std::optional<TArgs> ParseArgs(int argc, char **argv,
                               const std::vector<std::string> &allowedOptions) {
  // Options come in name-value pairs from argv[3]; an unlisted name or a name without a value
  // fails, e.g. "dump f --password" (argc 4). A repeated name keeps its last value.
  if (argc < 3) return std::nullopt;
  TArgs args{argv[1], argv[2], {}};
  for (int i = 3; i < argc; i += 2) {
    const std::string name = argv[i];
    bool allowed = false;
    for (const auto &option : allowedOptions)
      allowed = allowed || option == name;
    if (!allowed || i + 1 >= argc) return std::nullopt;
    args.options[name] = argv[i + 1];
  }
  return args;
}

// Passwords are Windows-1252 bytes inside the files' world, as the organizer
// takes them from its dialog.
std::string Password(const TArgs &args, const std::string &name) {
  const auto it = args.options.find(name);
  // A missing option gives the empty password, which the usage text treats as a plain file.
  return it == args.options.end() ? std::string() : Utf8ToAnsi(it->second);
}

std::string ReadDataText(const TArgs &args) {
  // The whole file is read, limited to kNbMaxDataFileSize, and deciphered with --password.
  return NbDecipher(ReadWholeFile(args.file, kNbMaxDataFileSize), Password(args, "--password"));
}

// One tab-separated line per record: id, title, colour and the length of its stored content.
int Dump(const TArgs &args) {
  const std::string text = ReadDataText(args);
  NbForEachRecord(text, [](std::string_view header, std::string_view content) {
    TNbObject entry;
    entry.ReadFromText(header, content);
    std::cout << AnsiToUtf8(entry.Id()) << '\t' << AnsiToUtf8(entry.Title) << '\t'
              << ColorToString(entry.Color) << '\t' << entry.Content.size() << '\n';
  });
  return 0;
}

int Text(const TArgs &args) {
  const std::string text = ReadDataText(args);
  bool first = true;
  NbForEachRecord(text, [&](std::string_view header, std::string_view content) {
    TNbObject entry;
    entry.ReadFromText(header, content);
    if (!first) std::cout << '\n';
    first = false;
    std::cout << AnsiToUtf8(entry.Id()) << '\t' << AnsiToUtf8(entry.Title) << '\n';
    std::string plain = RtfToPlainTextUtf8(entry.Content);
    // CR LF to the line ends of this system.
    std::string lines;
    lines.reserve(plain.size());
    // CR LF and a lone CR both become LF, so "a\r\nb\rc" prints as "a\nb\nc"; a lone LF stays.
    for (std::size_t i = 0; i < plain.size(); ++i) {
      if (plain[i] == '\r') {
        lines += '\n';
        if (i + 1 < plain.size() && plain[i + 1] == '\n') ++i;
      } else {
        lines += plain[i];
      }
    }
    // Trailing line ends go before one is added back, so each entry ends in exactly one newline;
    // entries are parted by an empty line.
    while (!lines.empty() && lines.back() == '\n')
      lines.pop_back();
    std::cout << lines << '\n';
  });
  return 0;
}

// The entries of a data file in folder 0, as the organizer loads them; photo
// entries when the first record names a picture.
std::unique_ptr<TNbDataList> LoadList(const TArgs &args) {
  std::string text = ReadDataText(args);
  std::size_t start = 0;
  // Looks for the first "<!--*NB*" that starts a line: at offset 0 or right after CR or LF. A
  // match inside a line moves the search one byte on.
  while ((start = text.find("<!--*NB*", start)) != std::string::npos && start > 0 &&
         text[start - 1] != '\r' && text[start - 1] != '\n')
    ++start;
  // The marker's line up to the next CR or LF (to the end when there is none); empty when no
  // marker was found.
  const std::string_view header =
      start == std::string::npos
          ? std::string_view()
          : std::string_view(text).substr(start, text.find_first_of("\r\n", start) - start);
  // header views text, so it must be used before text is moved on the next line.
  const bool photo = AnsiUpperCase(header).find("<!--*NBIMG*") != std::string::npos;
  auto list = std::make_unique<TNbDataList>(photo);
  list->LoadFolderFromBytes(std::move(text), 0); // deciphered already
  return list;
}

// The pointers stay owned by the list and are valid only while it lives.
std::vector<TNbObject *> AllEntries(const TNbDataList &list) {
  std::vector<TNbObject *> entries;
  for (int i = 0; i < list.Folders(0).Count(); ++i)
    entries.push_back(list.Folders(0).Items(i));
  return entries;
}

int Find(const TArgs &args, const std::string &words, TNbSearchKeywords mode) {
  const auto format = args.options.find("--format");
  // Title format defaults to "it"; ParseFindOrExport has already limited it to i, t or it.
  const std::string titleFormat = format == args.options.end() ? "it" : format->second;
  const auto list = LoadList(args);
  for (const TNbObject *entry : NbFindEntries(*list, -1, TNbMatcher(words, mode)))
    std::cout << AnsiToUtf8(entry->GetCaption(titleFormat)) << '\n';
  return 0;
}

int Export(const TArgs &args, const std::string &dest) {
  // ParseFindOrExport admits export only with --format, so at() finds it.
  const std::string &name = args.options.at("--format");
  if (name == "vcard") {
    const auto list = LoadList(args);
    WriteFileSafely(dest, NbWriteVCards(AllEntries(*list), 3));
    std::cout << "Exported " << list->Folders(0).Count() << " entries as vCards to " << dest
              << ".\n";
    return 0;
  }
  // Only the five names from ParseFindOrExport reach here, so the last branch is "txt-one".
  const TNbExportFormat format = name == "rtf-each"   ? nbxRtfEach
                                 : name == "txt-each" ? nbxTxtEach
                                 : name == "rtf-one"  ? nbxRtfOne
                                                      : nbxTxtOne;
  const auto list = LoadList(args);
  // The per-entry formats write into folder DEST, made with its parents when missing.
  if ((format == nbxRtfEach || format == nbxTxtEach) && !ForceDirectories(dest)) {
    std::cerr << "qvdata: cannot make the folder " << dest << '\n';
    return 1;
  }
  int failures = 0;
  TNbExportEvents events;
  // Each file that cannot be saved is reported and counted; any failure makes the exit status 1.
  events.OnFileError = [&](const std::string &file) {
    // The language text is Windows-1252, the file name already UTF-8.
    std::cerr << Format(AnsiToUtf8(RS(RSCannotSave)), {file}) << '\n';
    ++failures;
  };
  NbExportEntries(AllEntries(*list), dest, format, events);
  return failures == 0 ? 0 : 1;
}

int Recrypt(const TArgs &args, bool strong) {
  // Both passwords are required (an empty value means plain); otherwise usage and status 2.
  if (!args.options.count("--from") || !args.options.count("--to")) {
    std::cerr << kUsage;
    return 2;
  }
  RecryptDataFile(args.file, Password(args, "--from"), Password(args, "--to"),
                  strong ? TNbCipher::Strong : TNbCipher::Legacy);
  return 0;
}

// Lists id, kind, enabled flag and strings per reminder, tab-separated; a damaged file is still
// listed, then exits 1.
int Reminders(const TArgs &args) {
  TReminderList list;
  list.LoadFromFile(args.file);
  for (int i = 0; i < list.Count(); ++i)
    std::cout << list.GetId(i) << '\t' << list.GetKind(i) << '\t' << list.GetFlag(i, rfEnabled)
              << '\t' << AnsiToUtf8(list.Strings(i)) << '\n';
  // What a damaged file still held is listed; the problem fails the run.
  if (list.FileState() == TReminderFileState::Whole) return 0;
  std::cerr << "qvdata: " << list.FileProblem() << '\n';
  return 1;
}

// The reminder file read whole, or the reason it was not, on stderr.
bool LoadWhole(TReminderList &list, const std::string &file) {
  list.LoadFromFile(file);
  if (list.FileState() == TReminderFileState::Whole) return true;
  std::cerr << "qvdata: " << list.FileProblem() << " It is left as it is.\n";
  return false;
}

int AddReminder(const TArgs &args) {
  static const std::map<std::string, int> kKinds = {{"once", rkOnce},       {"hourly", rkHourly},
                                                    {"daily", rkDaily},     {"weekly", rkWeekly},
                                                    {"monthly", rkMonthly}, {"yearly", rkYearly}};
  const auto option = [&](const char *name) {
    const auto it = args.options.find(name);
    return it == args.options.end() ? std::string() : it->second;
  };
  const auto kind = kKinds.find(option("--kind"));
  // Without --date the reminder gets 2000-01-01; without --weekday, 1 (Sunday).
  int hour = -1, minute = -1, year = 2000, month = 1, day = 1, weekday = 1;
  char end = 0;
  const std::string time = option("--time"), date = option("--date"), week = option("--weekday");
  double unused = 0;
  // Exactly two fields must parse; a trailing character makes it three: "7:30" passes, "7:30x" and
  // "7" fail. An unknown --kind gets the same message.
  if (kind == kKinds.end() || std::sscanf(time.c_str(), "%d:%d%c", &hour, &minute, &end) != 2 ||
      !TryEncodeTime(hour, minute, 0, unused)) {
    std::cerr << "qvdata: Invalid time!\n" << kUsage;
    return 2;
  }
  // Checked only when --date is given, in the same way: "2024-02-30" parses but TryEncodeDate must
  // accept it.
  if (!date.empty() && (std::sscanf(date.c_str(), "%d-%d-%d%c", &year, &month, &day, &end) != 3 ||
                        !TryEncodeDate(year, month, day, unused))) {
    std::cerr << "qvdata: Invalid date!\n";
    return 2;
  }
  // Same check for the weekday: "3" passes, "3x" and "8" fail.
  if (!week.empty() &&
      (std::sscanf(week.c_str(), "%d%c", &weekday, &end) != 1 || weekday < 1 || weekday > 7)) {
    std::cerr << "qvdata: the weekday is 1 (Sunday) to 7 (Saturday)\n";
    return 2;
  }
  TReminderList list;
  // Loaded only after all options check out, so bad input never touches the file.
  if (!LoadWhole(list, args.file)) return 1;
  const std::string title = Utf8ToAnsi(option("--title"));
  const std::string note = Utf8ToAnsi(option("--note"));
  const int id =
      list.AddReminder(kind->second, title, Utf8ToAnsi(option("--sound")), false, 0, 1, minute,
                       hour, weekday, day, month, year, Utf8ToAnsi(option("--run")),
                       ReminderNoteRtf(note.empty() ? title : title + "\n" + note));
  // The new reminder is found again by its id and switched on.
  list.SetFlag(list.IndexOfId(id), rfEnabled, true);
  // No dialog can ask here, so every save error is answered with false and the failure is reported
  // below.
  list.OnSaveError = [](const std::string &) { return false; };
  if (!list.SaveToFile(args.file)) {
    std::cerr << "qvdata: cannot save " << args.file << '\n';
    return 1;
  }
  std::cout << id << '\n';
  return 0;
}

int DeleteReminder(const TArgs &args, const std::string &idText) {
  TReminderList list;
  if (!LoadWhole(list, args.file)) return 1;
  char end = 0;
  int id = 0;
  // The id must be a whole integer: "12" is looked up, "12a" fails like an unknown id (-1).
  const int index = std::sscanf(idText.c_str(), "%d%c", &id, &end) == 1 ? list.IndexOfId(id) : -1;
  if (index < 0) {
    std::cerr << "qvdata: no reminder has the id " << idText << '\n';
    return 1;
  }
  list.Delete(index);
  list.OnSaveError = [](const std::string &) { return false; };
  if (!list.SaveToFile(args.file)) {
    std::cerr << "qvdata: cannot save " << args.file << '\n';
    return 1;
  }
  return 0;
}

int Import(const TArgs &args, const std::string &source) {
  // Without --format the lookup is for "" and fails with usage and status 2.
  static const std::map<std::string, TNbImportFormat> kFormats = {
      {"txt", TNbImportFormat::Text},    {"rtf", TNbImportFormat::Rtf},
      {"csv", TNbImportFormat::Comma},   {"tsv", TNbImportFormat::Tab},
      {"vcard", TNbImportFormat::VCard}, {"dat", TNbImportFormat::DataFile}};
  const auto format =
      kFormats.find(args.options.count("--format") ? args.options.at("--format") : "");
  if (format == kFormats.end()) {
    std::cerr << kUsage;
    return 2;
  }
  TNbDataList list;
  list.Password = Password(args, "--password");
  // The file keeps its cipher: a strong file is written strong again.
  if (FileOrDirectoryExists(args.file)) {
    const std::string bytes = ReadWholeFile(args.file, kNbMaxDataFileSize);
    if (NbIsStrongFile(bytes.data(), bytes.size())) list.Cipher = TNbCipher::Strong;
  }
  list.LoadFolder(args.file, 0);
  const TNbImportReport report = NbImportFile(list, source, format->second);
  list.OnSaveError = [](const std::string &) { return false; };
  // Saved only when something was added, so an import that adds nothing leaves FILE unwritten.
  if (report.Added > 0 && !list.SaveFolder(args.file, {}, 0)) {
    std::cerr << "qvdata: cannot save " << args.file << '\n';
    return 1;
  }
  // E.g. "Added 1 entry." or "Added 3 entries (read as X); the first row named the columns."
  std::cout << "Added " << report.Added << (report.Added == 1 ? " entry" : " entries");
  if (!report.Encoding.empty()) std::cout << " (read as " << report.Encoding << ")";
  if (report.HeaderRow) std::cout << "; the first row named the columns";
  if (report.EmptyRows > 0)
    std::cout << "; " << report.EmptyRows << (report.EmptyRows == 1 ? " row" : " rows")
              << " without text made no entry";
  std::cout << ".\n";
  return 0;
}

int ImportCalendar(const TArgs &args, const std::string &calendar) {
  TReminderList list;
  if (!LoadWhole(list, args.file)) return 1;
  // The calendar file is read limited to kQVMaxDataFileSize.
  const TReminderCalendarReport report = ImportReminderCalendar(
      list, ReadWholeFile(calendar, kQVMaxDataFileSize), ReminderNoteTextConverters());
  list.OnSaveError = [](const std::string &) { return false; };
  // As with Import, rem.dat is rewritten only when at least one reminder was added; each skipped
  // item is printed afterwards.
  if (report.Added > 0 && !list.SaveToFile(args.file)) {
    std::cerr << "qvdata: cannot save " << args.file << '\n';
    return 1;
  }
  std::cout << "Added " << report.Added << (report.Added == 1 ? " reminder" : " reminders")
            << "; skipped " << report.Skipped.size() << ".\n";
  for (const auto &line : report.Skipped)
    std::cout << "Skipped " << line << '\n';
  return 0;
}

int ExportCalendar(const TArgs &args, const std::string &calendar) {
  TReminderList list;
  if (!LoadWhole(list, args.file)) return 1;
  // Every reminder is written, and the count printed is the list's whole count.
  WriteFileSafely(calendar, ExportReminderCalendar(list, ReminderNoteTextConverters()));
  std::cout << "Exported " << list.Count() << (list.Count() == 1 ? " reminder" : " reminders")
            << " to " << calendar << ".\n";
  return 0;
}

} // namespace

// The words of a find as one search text, as typed into the search line.
std::string JoinWords(const std::vector<std::string> &words) {
  // Words are joined by one space, but empty words add nothing while text is still empty: {"",
  // "x"} gives "x", {"", ""} gives "".
  std::string text;
  for (const auto &word : words)
    text += (text.empty() ? "" : " ") + word;
  return text;
}

// Parses "find FILE" or "export FILE" with options anywhere after FILE and the
// other arguments into rest ("--" ends the options); nullopt for anything else.
std::optional<TArgs> ParseFindOrExport(int argc, char **argv, std::vector<std::string> &rest,
                                       TNbSearchKeywords &mode) {
  if (argc < 3) return std::nullopt;
  TArgs args{argv[1], argv[2], {}};
  const bool find = args.command == "find";
  bool modeGiven = false, optionsEnd = false;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    // Anything not starting with "--", and everything after "--", is a word or DEST; "-- --all"
    // searches for "--all".
    if (optionsEnd || arg.rfind("--", 0) != 0) {
      rest.push_back(arg);
    } else if (arg == "--") {
      optionsEnd = true;
    } else if (find && (arg == "--exact" || arg == "--all" || arg == "--any")) {
      // Only one of --exact, --all and --any may be given.
      if (modeGiven) return std::nullopt;
      modeGiven = true;
      mode = arg == "--exact" ? nbsExact : arg == "--all" ? nbsAll : nbsAny;
    } else if ((arg == "--password" || arg == "--format") && i + 1 < argc &&
               !args.options.count(arg)) {
      args.options[arg] = argv[++i];
    } else {
      return std::nullopt;
    }
  }
  const auto format = args.options.find("--format");
  if (find) {
    static const std::vector<std::string> kTitleFormats = {"i", "t", "it"};
    if (format != args.options.end() && std::find(kTitleFormats.begin(), kTitleFormats.end(),
                                                  format->second) == kTitleFormats.end())
      return std::nullopt;
    // find f "" is rejected here.
    if (JoinWords(rest).empty()) return std::nullopt; // the module finds nothing then
  } else {
    static const std::vector<std::string> kFormats = {"rtf-each", "rtf-one", "txt-each", "txt-one",
                                                      "vcard"};
    if (format == args.options.end() ||
        std::find(kFormats.begin(), kFormats.end(), format->second) == kFormats.end())
      return std::nullopt;
    // Export needs exactly one non-empty DEST.
    if (rest.size() != 1 || rest[0].empty()) return std::nullopt;
  }
  return args;
}

int main(int argc, char **argv) {
  std::setlocale(LC_ALL, "");
  const std::string command = argc > 1 ? argv[1] : "";
  std::optional<TArgs> args;
  std::vector<std::string> rest;
  TNbSearchKeywords mode = nbsExact;
  bool strong = false;
  if (command == "dump" || command == "text")
    args = ParseArgs(argc, argv, {"--password"});
  else if (command == "find" || command == "export")
    args = ParseFindOrExport(argc, argv, rest, mode);
  else if (command == "recrypt") {
    // "--strong" takes no value: it is taken out where an option's name
    // stands (a password may be "--strong") before the pairs are parsed.
    std::vector<char *> pairs(argv, argv + std::min(argc, 3));
    // Only the first "--strong" standing where a name would is taken out. In "recrypt f --from
    // --strong --to x" it is the --from password, and strong stays false; a second "--strong"
    // reaches ParseArgs as an unknown name and fails.
    for (int i = 3; i < argc; ++i) {
      if (std::string(argv[i]) == "--strong" && !strong) {
        strong = true;
        continue;
      }
      pairs.push_back(argv[i]);
      if (i + 1 < argc) pairs.push_back(argv[++i]);
    }
    args = ParseArgs(int(pairs.size()), pairs.data(), {"--from", "--to"});
  } else if (command == "reminders" && argc > 3 && std::string(argv[3]) == "add") {
    // "reminders FILE add --name value..."
    std::vector<char *> shifted(argv, argv + argc);
    // "add" is removed so the options start at argv[3]; the renamed command picks AddReminder
    // below.
    shifted.erase(shifted.begin() + 3);
    args = ParseArgs(
        int(shifted.size()), shifted.data(),
        {"--kind", "--time", "--title", "--date", "--weekday", "--note", "--run", "--sound"});
    if (args) args->command = "reminders-add";
  } else if (command == "reminders" && argc == 5 && std::string(argv[3]) == "delete") {
    args = TArgs{"reminders-delete", argv[2], {}};
    rest.push_back(argv[4]);
  } else if (command == "reminders" && argc == 5 &&
             (std::string(argv[3]) == "import" || std::string(argv[3]) == "export")) {
    args = TArgs{"reminders-" + std::string(argv[3]), argv[2], {}};
    rest.push_back(argv[4]);
  } else if (command == "import" && argc >= 4) {
    // "import FILE SOURCE --name value..."
    std::vector<char *> shifted(argv, argv + argc);
    // SOURCE goes into rest and out of the vector, so the options after it parse as pairs.
    rest.push_back(argv[3]);
    shifted.erase(shifted.begin() + 3);
    args = ParseArgs(int(shifted.size()), shifted.data(), {"--format", "--password"});
  } else if (command == "reminders")
    args = ParseArgs(argc, argv, {});
  if (!args) {
    std::cerr << kUsage;
    return 2;
  }
  try {
    int status = 0;
    // The reminder subcommands keep command "reminders", so they are told apart by args->command
    // before the plain listing at the end.
    if (command == "dump")
      status = Dump(*args);
    else if (command == "text")
      status = Text(*args);
    else if (command == "find")
      status = Find(*args, JoinWords(rest), mode);
    else if (command == "export")
      status = Export(*args, rest[0]);
    else if (command == "recrypt")
      status = Recrypt(*args, strong);
    else if (args->command == "reminders-add")
      status = AddReminder(*args);
    else if (args->command == "reminders-delete")
      status = DeleteReminder(*args, rest[0]);
    else if (args->command == "reminders-import")
      status = ImportCalendar(*args, rest[0]);
    else if (args->command == "reminders-export")
      status = ExportCalendar(*args, rest[0]);
    else if (command == "import")
      status = Import(*args, rest[0]);
    else
      status = Reminders(*args);
    // A write error on standard output makes the exit status 1 even when the command itself
    // succeeded.
    std::cout.flush();
    if (!std::cout) {
      std::cerr << "qvdata: cannot write the output\n";
      return 1;
    }
    return status;
  } catch (const ENbDataCrypt &e) {
    // Cipher errors are printed as they are, others with the "qvdata: " prefix.
    std::cerr << e.what() << '\n';
  } catch (const std::exception &e) {
    std::cerr << "qvdata: " << e.what() << '\n';
  }
  // Reached only after an exception.
  return 1;
}
