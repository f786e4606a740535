// Opening links with the programs of the settings.
#include "organizer/core/LinkOpener.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVRes.h"
#include "foundation/QVStrings.h"
#include "foundation/QVSysUtils.h"
#include "organizer/core/Settings.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool StartsWithMailto(const std::string &text) {
  return text.size() >= 7 && AnsiUpperCase(text.substr(0, 7)) == "MAILTO:";
}

} // namespace

TPwLinkOpener::TPwLinkOpener(const TPwSettings *settings, TPwProgramStarter starter,
                             std::vector<std::string> urlAlias)
    : settings_(settings), starter_(std::move(starter)), urlAlias_(std::move(urlAlias)) {
  const TPwProgramStarter system = SystemProgramStarter();
  if (!starter_.Run) starter_.Run = system.Run;
  if (!starter_.Open) starter_.Open = system.Open;
}

std::string TPwLinkOpener::Aliased(const std::string &url) const {
  const std::string upper = AnsiUpperCase(url);
  for (const std::string &line : urlAlias_) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos && AnsiUpperCase(line.substr(0, eq)) == upper)
      return line.substr(eq + 1);
  }
  return url;
}

bool TPwLinkOpener::OpenLink(const std::string &link) const {
  if (StartsWithMailto(link)) return SendMail(link.substr(7));
  return OpenAddress(Aliased(link));
}

bool TPwLinkOpener::OpenAddress(const std::string &url) const {
  const std::string browser = settings_ ? settings_->DefaultBrowser : std::string();
  const bool opened = browser.empty() ? starter_.Open(url) : starter_.Run(browser, {url});
  if (!opened)
    MessageDialog(Format(RS(RSUnableConnectURL), {url}), RS(RSNoDefaultBrowser), mtWarning,
                  MsgButtons(TQVButtonSet::OK), 0);
  return opened;
}

bool TPwLinkOpener::SendMail(const std::string &address) const {
  const std::string target = StartsWithMailto(address) ? address : "mailto:" + address;
  const std::string mailer = settings_ ? settings_->DefaultMail : std::string();
  const bool opened = mailer.empty() ? starter_.Open(target) : starter_.Run(mailer, {target});
  if (!opened)
    MessageDialog(Format(RS(RSUnableSendMail), {address}), RS(RSNoDefaultMail), mtWarning,
                  MsgButtons(TQVButtonSet::OK), 0);
  return opened;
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
    struct stat st {};
    const bool program =
        ::stat(link.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(link.c_str(), X_OK) == 0;
    if (params.empty() && !program) return starter_.Open(link);
    return starter_.Run(link, params.empty() ? std::vector<std::string>{}
                                             : std::vector<std::string>{params});
  }
  default:
    return false;
  }
}
