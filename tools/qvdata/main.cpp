// qvdata: reads, prints and re-enciphers the organizer's data files and lists
// rem.dat, for people recovering or scripting their data.
#include "foundation/QVCodepage.h"
#include "foundation/QVColors.h"
#include "foundation/QVInputFile.h"
#include "notebook/NbCrypt.h"
#include "notebook/NbData.h"
#include "organizer/core/ReminderList.h"
#include "richedit/RtfPlainText.h"

#include <clocale>
#include <cstdio>
#include <exception>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char *kUsage =
    "usage: qvdata dump FILE [--password P]\n"
    "       qvdata text FILE [--password P]\n"
    "       qvdata recrypt FILE --from P1 --to P2   (an empty password means plain)\n"
    "       qvdata reminders FILE\n"
    "Texts are printed in UTF-8; passwords are taken in UTF-8.\n";

struct TArgs {
  std::string command, file;
  std::map<std::string, std::string> options;
};

// Parses "COMMAND FILE [--name value]..."; nullopt for anything else.
std::optional<TArgs> ParseArgs(int argc, char **argv,
                               const std::vector<std::string> &allowedOptions) {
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
  return it == args.options.end() ? std::string() : Utf8ToAnsi(it->second);
}

std::string ReadDataText(const TArgs &args) {
  return NbDecipher(ReadWholeFile(args.file, kNbMaxDataFileSize), Password(args, "--password"));
}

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
    for (std::size_t i = 0; i < plain.size(); ++i) {
      if (plain[i] == '\r') {
        lines += '\n';
        if (i + 1 < plain.size() && plain[i + 1] == '\n') ++i;
      } else {
        lines += plain[i];
      }
    }
    while (!lines.empty() && lines.back() == '\n')
      lines.pop_back();
    std::cout << lines << '\n';
  });
  return 0;
}

int Recrypt(const TArgs &args) {
  if (!args.options.count("--from") || !args.options.count("--to")) {
    std::cerr << kUsage;
    return 2;
  }
  RecryptDataFile(args.file, Password(args, "--from"), Password(args, "--to"));
  return 0;
}

int Reminders(const TArgs &args) {
  TReminderList list;
  list.LoadFromFile(args.file);
  for (int i = 0; i < list.Count(); ++i)
    std::cout << list.GetId(i) << '\t' << list.GetKind(i) << '\t' << list.GetFlag(i, rfEnabled)
              << '\t' << AnsiToUtf8(list.Strings(i)) << '\n';
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  std::setlocale(LC_ALL, "");
  const std::string command = argc > 1 ? argv[1] : "";
  std::optional<TArgs> args;
  if (command == "dump" || command == "text")
    args = ParseArgs(argc, argv, {"--password"});
  else if (command == "recrypt")
    args = ParseArgs(argc, argv, {"--from", "--to"});
  else if (command == "reminders")
    args = ParseArgs(argc, argv, {});
  if (!args) {
    std::cerr << kUsage;
    return 2;
  }
  try {
    int status = 0;
    if (command == "dump")
      status = Dump(*args);
    else if (command == "text")
      status = Text(*args);
    else if (command == "recrypt")
      status = Recrypt(*args);
    else
      status = Reminders(*args);
    std::cout.flush();
    if (!std::cout) {
      std::cerr << "qvdata: cannot write the output\n";
      return 1;
    }
    return status;
  } catch (const ENbDataCrypt &e) {
    std::cerr << e.what() << '\n';
  } catch (const std::exception &e) {
    std::cerr << "qvdata: " << e.what() << '\n';
  }
  return 1;
}
