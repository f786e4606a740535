// Catalogue groups and installed products in the registry store.
#include "setup/catalogue/QVDownload.h"

#include "foundation/QVRegistry.h"
#include "foundation/QVStrings.h"

#include <algorithm>
#include <exception>

namespace {
// A group's key is the GroupData path with its decimal number appended, so group 7 uses
// "GroupData\7" and group -3 uses "GroupData\-3".
std::string GroupKey(std::int32_t number) {
  return kQVGroupDataKey + std::to_string(number);
}

// A subkey name that is a whole signed 32-bit decimal number.
bool GroupNumberOf(const std::string &name, std::int32_t &number) {
  // Eleven characters is the length of "-2147483648", the longest name accepted. Longer names are
  // refused before parsing, so stoll never sees a value it cannot hold.
  if (name.empty() || name.size() > 11) return false;
  std::size_t i = name[0] == '-' ? 1 : 0;
  if (i == name.size()) return false;
  for (; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  const long long value = std::stoll(name);
  // Ten digits pass the length test but can still exceed INT32_MAX, as "9999999999" does. Leading
  // zeros pass, so "007" gives 7.
  if (value < INT32_MIN || value > INT32_MAX) return false;
  number = static_cast<std::int32_t>(value);
  return true;
}
} // namespace

void TQVDlGroup::Load() {
  TQVRegistry reg;
  // When the group's key is missing, nothing is read and every field keeps its current value.
  if (!reg.OpenKeyReadOnly(GroupKey(Number))) return;
  FileName = reg.ReadString("FileName");
  URL = reg.ReadString("URL");
  Title = reg.ReadString("Title");
  Description = reg.ReadString("Description");
  RefreshDate = reg.ValueExists("RefreshDate") ? reg.ReadDateTime("RefreshDate") : 0;
  RefreshAlways = reg.ReadBoolDef("RefreshAlways", false);
  ShowEmpty = reg.ReadBoolDef("ShowEmpty", false);
  Deleted = reg.ReadBoolDef("Deleted", false);
}

void TQVDlGroup::Save() const {
  TQVRegistry reg;
  reg.OpenKey(GroupKey(Number), true);
  reg.WriteString("FileName", FileName);
  reg.WriteString("URL", URL);
  reg.WriteString("Title", Title);
  reg.WriteString("Description", Description);
  reg.WriteDateTime("RefreshDate", RefreshDate);
  reg.WriteBool("RefreshAlways", RefreshAlways);
  reg.WriteBool("ShowEmpty", ShowEmpty);
  reg.WriteBool("Deleted", Deleted);
}

void TQVDownload::LoadGroups() {
  try {
    std::vector<std::string> names;
    {
      TQVRegistry reg;
      if (!reg.OpenKeyReadOnly(kQVGroupDataKey)) return;
      // The names are copied out and the registry object closes at the end of this block, before
      // each group's Load opens its own.
      names = reg.GetKeyNames();
    }
    for (const std::string &name : names) {
      std::int32_t number = 0;
      if (!GroupNumberOf(name, number)) continue;
      // AddGroup returns the group already made for a number, so "7" and "07" both load into group
      // 7, and the later Load overwrites the earlier.
      AddGroup(number).Load();
    }
  } catch (const std::exception &) {
    // The groups stay as far as they were read.
  }
}

void TQVDownload::LoadInstalled() {
  try {
    TQVRegistry reg;
    if (reg.OpenKeyReadOnly(kQVInstalledDataKey)) {
      const std::vector<std::string> keys = reg.GetKeyNames();
      for (const std::string &key : keys) {
        if (!reg.OpenKeyReadOnly(kQVInstalledDataKey + key)) continue;
        TQVDlApp app;
        app.Key = key;
        app.Group = reg.ReadIntegerDef("Group", 0);
        app.Product = reg.ReadIntegerDef("Data", 0);
        app.PathInstall = reg.ReadString("PathInstall");
        app.Version = reg.ReadString("Ver");
        if (!app.PathInstall.empty() && reg.OpenKeyReadOnly(kQVInstallKey))
          app.InstallDir = reg.ReadString(app.PathInstall);
        Installed.push_back(std::move(app));
      }
    }
  } catch (const std::exception &) {
    // The products stay as far as they were read.
  }
  // Assign runs even after a registry error, on whatever products were read. Groups must be loaded
  // first, since only groups present now receive products or can be dropped.
  Assign();
}

void TQVDownload::Assign() {
  for (const TQVDlApp &app : Installed) {
    InstalledNumbers.insert(app.Product);
    if (TQVDlGroup *group = FindGroup(app.Group)) group->Products.insert(app.Product);
  }
  // Erasing destroys the group objects, so pointers or references that FindGroup or AddGroup gave
  // for a dropped group are no longer valid.
  std::erase_if(Groups, [this](const std::unique_ptr<TQVDlGroup> &g) { return Hidden(*g); });
}

bool TQVDownload::Hidden(const TQVDlGroup &group) const {
  // The main group is kept even when marked deleted. Example: group 5, not deleted, not
  // show-empty, with no Installed entry whose Group is 5, is hidden.
  if (group.Number == 0) return false;
  if (group.Deleted) return true;
  if (group.ShowEmpty) return false;
  return std::none_of(Installed.begin(), Installed.end(),
                      [&](const TQVDlApp &app) { return app.Group == group.Number; });
}

TQVDlGroup *TQVDownload::FindGroup(std::int32_t number) const {
  for (const auto &group : Groups)
    if (group->Number == number) return group.get();
  return nullptr;
}

TQVDlGroup &TQVDownload::AddGroup(std::int32_t number) {
  if (TQVDlGroup *group = FindGroup(number)) return *group;
  Groups.push_back(std::make_unique<TQVDlGroup>());
  Groups.back()->Number = number;
  return *Groups.back();
}

const TQVDlApp *TQVDownload::FindInstalled(std::int32_t product) const {
  for (const TQVDlApp &app : Installed)
    if (app.Product == product) return &app;
  return nullptr;
}

std::string TQVDownload::InstallDirOf(std::int32_t product) const {
  const TQVDlApp *app = FindInstalled(product);
  // An installed product with no recorded folder also gives "", so the result alone does not tell
  // the two cases apart.
  return app ? app->InstallDir : std::string();
}

void TQVDownload::CatalogueSources(std::string &files, std::string &urls) const {
  files.clear();
  urls.clear();
  for (const auto &group : Groups) {
    // Every group adds a line to both strings, even with an empty file name or URL, so line N of
    // files and line N of urls stay together; two groups give "a\r\nb\r\n".
    files += group->FileName + "\r\n";
    urls += group->URL + "\r\n";
  }
}
