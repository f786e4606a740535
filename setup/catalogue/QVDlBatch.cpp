// The window-less mode of the Download Assistant.
#include "setup/catalogue/QVDlBatch.h"

#include "foundation/QVSysUtils.h"
#include "setup/catalogue/QVDlAssistant.h"

#include <exception>
#include <ostream>
#include <sys/stat.h>

namespace {
// Options as parsed. HasTo records that --to was given even when its value is empty, so "--to ''"
// is reported as needing a path rather than ignored.
struct TBatchArgs {
  std::string Program, Server, Title, To;
  bool Update = false, List = false, Get = false, HasTo = false;
};

// "" or what is wrong with the arguments.
std::string Parse(const std::vector<std::string> &args, TBatchArgs &parsed) {
  // Options may come in any order. A repeated --server, --get or --to overwrites the earlier
  // value.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string &arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--update") {
      parsed.Update = true;
    } else if (arg == "--list") {
      parsed.List = true;
    } else if (arg == "--server" || arg == "--get" || arg == "--to") {
      if (!hasValue) return arg + " needs a value";
      // Takes the next argument as the value even when it starts with a dash, so "--get --list"
      // makes "--list" the title.
      const std::string &value = args[++i];
      if (arg == "--server") parsed.Server = value;
      if (arg == "--get") {
        parsed.Get = true;
        parsed.Title = value;
      }
      if (arg == "--to") {
        parsed.HasTo = true;
        parsed.To = value;
      }
    } else if (!arg.empty() && arg[0] != '-' && parsed.Program.empty() && i == 0) {
      parsed.Program = arg;
    } else {
      return "unexpected argument " + arg;
    }
  }
  if (!parsed.Update && !parsed.List && !parsed.Get) return "nothing to do";
  // Checked after the loop, in this order, so the first rule broken is the one reported. For
  // example, "--update --to out.bin" gets past the first two checks and fails on "--to goes with
  // --get".
  if (parsed.List && parsed.Get) return "--list and --get do not go together";
  if (parsed.HasTo && !parsed.Get) return "--to goes with --get";
  if (parsed.HasTo && parsed.To.empty()) return "--to needs a path";
  return {};
}

// The size in bytes of a regular file at path. It gives -1 when the file is missing, is not a
// regular file, or stat fails, so callers test for >= 0.
std::int64_t ExistingSize(const std::string &path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : -1;
}
} // namespace

// Only the three action options switch modes; --server or a program path alone do not.
bool IsDownloadAssistantBatch(const std::vector<std::string> &args) {
  for (const std::string &arg : args)
    if (arg == "--list" || arg == "--get" || arg == "--update") return true;
  return false;
}

int RunDownloadAssistantBatch(const std::vector<std::string> &args, std::ostream &out,
                              std::ostream &err, const std::string &exeFolder) {
  TBatchArgs parsed;
  // Bad arguments give exit code 2 before any assistant is built; every later failure gives 1.
  if (const std::string problem = Parse(args, parsed); !problem.empty()) {
    err << "fetchmate: " << problem << "\n"
        << "usage: fetchmate [PROGRAM] [--server URL] [--update] [--list | --get TITLE [--to "
           "PATH]]\n";
    return 2;
  }
  try {
    TQVDlAssistant assistant;
    assistant.ExeFolder = exeFolder;
    // A --server value takes precedence over the stored server; an empty --server value falls back
    // to the stored one.
    assistant.CatalogueServer = parsed.Server.empty() ? ReadCatalogueServer() : parsed.Server;
    // Without a window every message goes to err, and no one is asked.
    bool loadErrors = false;
    // Load errors are only printed and noted here. When the title is not found, the noted errors
    // explain why the catalogue may be incomplete.
    assistant.OnLoadError = [&](const std::string &message) {
      loadErrors = true;
      err << "fetchmate: " << message << "\n";
    };
    std::string shown;
    TQVDownloadDlg &dialog = assistant.Dialog;
    // Dialog errors are captured in shown, not displayed, and used in the failure messages below.
    // ChooseSaveTarget accepts the proposed target unchanged.
    dialog.View.ShowError = [&](const std::string &message) { shown = message; };
    dialog.View.ChooseSaveTarget = [](std::string &) { return true; };

    if (parsed.Update || parsed.Get) {
      const std::string problem = CatalogueServerProblem(assistant.CatalogueServer);
      // A bad server is fatal only for --update or when --server was given. A --get with a bad
      // stored server goes on with the catalogue already on disk.
      if (!problem.empty() && (parsed.Update || parsed.Server.size())) {
        err << "fetchmate: " << problem << "\n";
        return 1;
      }
    }
    // Started only after all callbacks are set, since loading may already report through
    // OnLoadError.
    assistant.Start(parsed.Program);
    if (!assistant.ProxyProblem.empty())
      err << "fetchmate: proxy settings not used: " << assistant.ProxyProblem << "\n";

    if (parsed.Update && !assistant.Update()) {
      err << "fetchmate: the table of contents was not updated: "
          << (shown.empty() ? kQVUnableToConnect : shown) << " (" << dialog.Reason() << ")\n";
      return 1;
    }
    // Notes are printed whether or not --update was given.
    for (const std::string &note : assistant.UpdateNotes)
      err << "fetchmate: " << note << "\n";
    if (parsed.List) {
      // Listing ends with 0 even when some contents files failed to load; those failures were
      // already reported on err.
      for (const TQVDlPage &page : assistant.Pages)
        for (const TQVDlContents &item : page.Box->Items)
          out << page.Title << '\t' << item.Title << '\t' << item.Version << '\t' << item.Size
              << '\n';
      return 0;
    }
    if (!parsed.Get) return 0;

    const TQVDlContents *found = nullptr;
    TQVDownloadBox *box = nullptr;
    // Picks the first item whose title matches exactly, taking pages and items in order; the
    // second break leaves the outer loop.
    for (const TQVDlPage &page : assistant.Pages) {
      for (const TQVDlContents &item : page.Box->Items)
        if (item.Title == parsed.Title) {
          found = &item;
          box = page.Box.get();
          break;
        }
      if (found) break;
    }
    if (!found) {
      err << "fetchmate: no item \"" << parsed.Title << "\" in the catalogue"
          << (loadErrors ? " (some contents files could not be read)" : "") << "\n";
      return 1;
    }
    if (found->DownloadURL.empty()) {
      err << "fetchmate: \"" << parsed.Title << "\" has nothing to download\n";
      return 1;
    }
    // The questions answered as a script wants them: an FTP file that is
    // shorter than the download resumes, anything else is replaced.
    const TQVDlIntegrity integrity = found->Integrity();
    // The expected length comes from the "<size>" section when present, else from the shown size.
    // For example, with no section and Size 1000, expected is 1000.
    const std::int64_t expected = integrity.Size >= 0 ? integrity.Size : found->Size;
    std::string target;
    dialog.View.AskExisting = [&](const std::string &, const TQVMsgButtons &buttons) {
      // Three buttons are taken to mean that resuming is offered.
      const bool canResume = buttons.size() == 3;
      const std::int64_t size = ExistingSize(dialog.Target());
      // With expected 1000, an existing 400-byte target resumes (mrOk). A 1000-byte or larger
      // target, a missing one, or a question without resume is answered mrRetry.
      return canResume && size >= 0 && size < expected ? mrOk : mrRetry;
    };
    // Nothing is started here, so why a program would not be is no news.
    box->AskStart = [](const std::string &) { return false; };
    box->OnNotStarted = [](const std::string &) {};
    std::string written;
    // An empty target means the item's own target path.
    if (!box->StartDownload(*found, {}, written, parsed.HasTo ? parsed.To : std::string())) {
      err << "fetchmate: \"" << parsed.Title
          << "\" was not downloaded: " << (shown.empty() ? std::string("cancelled") : shown);
      // The dialog's reason is appended only when it adds something beyond the shown message.
      if (!dialog.Reason().empty() && dialog.Reason() != shown)
        err << " (" << dialog.Reason() << ")";
      err << "\n";
      return 1;
    }
    // For --get, the written path is the only line printed on out.
    out << written << "\n";
    return 0;
  } catch (const std::exception &e) {
    err << "fetchmate: " << e.what() << "\n";
    return 1;
  }
}
