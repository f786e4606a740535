// The catalogue's groups and the installed products, as every installation
// and every catalogue update leave them in the registry store:
//
//   Software\Quorvane\Install\GroupData\<number>  FileName, URL, Title,
//       Description (strings), RefreshDate (date-time), RefreshAlways,
//       ShowEmpty, Deleted (booleans)
//   Software\Quorvane\Install\Data\<product key>  Group, Data (integers),
//       PathInstall, Ver (strings)
//   Software\Quorvane\Install\  value <uninstall name> = installation folder
//
// A product key is the installed program's path in the installer's safe
// upper-case form ("<upcase><reg>"). Registry errors while loading are
// ignored: the lists stay as far as they were read.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

inline constexpr char kQVInstallKey[] = "\\Software\\Quorvane\\Install\\";
inline constexpr char kQVGroupDataKey[] = "\\Software\\Quorvane\\Install\\GroupData\\";
inline constexpr char kQVInstalledDataKey[] = "\\Software\\Quorvane\\Install\\Data\\";

class TQVDlGroup {
public:
  std::int32_t Number = 0; // 0: the main catalogue
  std::string FileName;    // local catalogue file (path macros allowed)
  std::string URL;
  std::string Title;
  std::string Description;
  double RefreshDate = 0; // days since 30 December 1899; 0: never
  bool ShowEmpty = false;
  bool RefreshAlways = false;
  bool Deleted = false;
  std::set<std::int32_t> Products; // installed products of the group

  // The values of GroupData\<Number>; missing values keep their defaults.
  void Load();
  // Writes every value, creating the key.
  void Save() const;
};

class TQVDlApp {
public:
  std::int32_t Product = 0;
  std::int32_t Group = 0;
  std::string Key;         // the installed program's path in safe form
  std::string Version;     // a.b.c.d
  std::string PathInstall; // the uninstall name
  std::string InstallDir;
};

class TQVDownload {
public:
  std::vector<std::unique_ptr<TQVDlGroup>> Groups;
  std::vector<TQVDlApp> Installed;
  std::set<std::int32_t> InstalledNumbers;

  // Reads every numeric subkey of GroupData into a group, creating missing
  // ones.
  void LoadGroups();
  // Reads every subkey of Data into an installed product, then Assign.
  void LoadInstalled();
  // Puts each installed product into its group's list, then drops every
  // group but the main one that is marked deleted, or that has no installed
  // product and is not marked show-empty.
  void Assign();
  // Whether Assign drops the group: not the main one, and marked deleted, or
  // holding no installed product without being marked show-empty.
  bool Hidden(const TQVDlGroup &group) const;

  TQVDlGroup *FindGroup(std::int32_t number) const;
  // The group, created (and appended) when missing.
  TQVDlGroup &AddGroup(std::int32_t number);
  const TQVDlApp *FindInstalled(std::int32_t product) const;
  std::string InstallDirOf(std::int32_t product) const; // "" when not installed
  // The groups' file names and URLs, one per line each, in group order.
  void CatalogueSources(std::string &files, std::string &urls) const;
};
