// Opening links with the programs of the settings.
#include "organizer/core/LinkOpener.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVRes.h"
#include "foundation/QVStrings.h"
#include "foundation/QVSysUtils.h"
#include "organizer/core/Settings.h"
#include "platform/Shell.h"

namespace {

bool HoldsMailto(const std::string &text) {
  // Matches "mailto:" in any case, anywhere in the text, not only at its start.
  return AnsiUpperCase(text).find("MAILTO:") != std::string::npos;
}

} // namespace

std::string KeypadNumber(const std::string &text) {
  // Letters map to keypad digits by their place in the alphabet; q and z keep their letters, and
  // all other characters stay. For example, "1-800-CALL" becomes "1-800-2255".
  static constexpr char kKeys[] = "22233344455566677778889999";
  std::string number = text;
  for (char &c : number) {
    const char lower = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    if (lower < 'a' || lower > 'z' || lower == 'q' || lower == 'z') continue;
    c = kKeys[lower - 'a'];
  }
  return number;
}

TPwLinkOpener::TPwLinkOpener(const TPwSettings *settings, TPwProgramStarter starter,
                             std::vector<std::string> urlAlias)
    : settings_(settings), starter_(std::move(starter)), urlAlias_(std::move(urlAlias)) {
  const TPwProgramStarter system = SystemProgramStarter();
  // Run and Open are filled separately, so a starter given only one of them keeps it and takes the
  // system's for the other.
  if (!starter_.Run) starter_.Run = system.Run;
  if (!starter_.Open) starter_.Open = system.Open;
}

std::string TPwLinkOpener::Aliased(const std::string &url) const {
  const std::string upper = AnsiUpperCase(url);
  for (const std::string &line : urlAlias_) {
    const std::size_t eq = line.find('=');
    // Alias lines read "name=address". The whole url must equal name, ignoring case, and the first
    // such line wins; lines without '=' are skipped.
    if (eq != std::string::npos && AnsiUpperCase(line.substr(0, eq)) == upper)
      return line.substr(eq + 1);
  }
  return url;
}

bool TPwLinkOpener::OpenLink(const std::string &link) const {
  // Mail links bypass the alias table.
  if (HoldsMailto(link)) return SendMail(link);
  return OpenAddress(Aliased(link));
}

bool TPwLinkOpener::OpenWith(const std::string &program, const std::string &target) const {
  // With no program set, the target is opened through the system's handler; otherwise the program
  // gets the target as its only argument.
  return program.empty() ? starter_.Open(target) : starter_.Run(program, {target});
}

bool TPwLinkOpener::OpenAddress(const std::string &url) const {
  const bool opened = OpenWith(settings_ ? settings_->DefaultBrowser : std::string(), url);
  if (!opened)
    MessageDialog(Format(RS(RSUnableConnectURL), {url}), RS(RSNoDefaultBrowser), mtWarning,
                  MsgButtons(TQVButtonSet::OK), 0);
  return opened;
}

bool TPwLinkOpener::SendMail(const std::string &address) const {
  // "mailto:" is added only when absent, so an address that holds it anywhere is passed on
  // unchanged.
  const std::string target = HoldsMailto(address) ? address : "mailto:" + address;
  const bool opened = OpenWith(settings_ ? settings_->DefaultMail : std::string(), target);
  if (!opened)
    MessageDialog(Format(RS(RSUnableSendMail), {address}), RS(RSNoDefaultMail), mtWarning,
                  MsgButtons(TQVButtonSet::OK), 0);
  return opened;
}

bool TPwLinkOpener::Dial(const std::string &numberText) const {
  // A tel: address holds no spaces (dashes and brackets may stay).
  std::string target = "tel:";
  for (const char c : KeypadNumber(numberText))
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') target += c;
  const std::string dialer = settings_ ? settings_->LaunchDial : std::string();
  // A dialer setting that is not a program file falls back to the system's handler for the tel:
  // address.
  return OpenWith(qvos::IsProgramFile(dialer) ? dialer : std::string(), target);
}

bool TPwLinkOpener::OpenFile(const std::string &path) const {
  return starter_.Open(path);
}

bool TPwLinkOpener::RunMapLink(int kind, const std::string &link, const std::string &params) const {
  switch (kind) {
  case kPwLinkWeb:
    return OpenAddress(link);
  case kPwLinkMail:
    return SendMail(link);
  case kPwLinkProgram: {
    // A program link without parameters that is not itself a program is opened like a document.
    // Otherwise it runs, with params passed as a single argument and not split on spaces.
    if (params.empty() && !qvos::IsProgramFile(link)) return starter_.Open(link);
    return starter_.Run(link, params.empty() ? std::vector<std::string>{}
                                             : std::vector<std::string>{params});
  }
  default:
    // Unknown kinds open nothing and return false.
    return false;
  }
}
