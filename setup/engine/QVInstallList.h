// The installation list: an install package's settings record, texts,
// pictures and objects, old-version detection and the installation run.
#pragma once

#include "setup/engine/QVCustomUIList.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class TQVUndoList;

// Entry 0 of a package: 3900 bytes, strings of one length byte and up to 255
// characters in 256 bytes, integers unsigned 32-bit little-endian.
struct TQVInstallSettings {
  static constexpr std::size_t Size = 3900;
  static constexpr std::uint32_t CurrentFormat = 2021;

  std::uint32_t ProductNumber = 0;
  std::uint32_t Format = CurrentFormat;
  std::uint32_t Revision = 9;
  std::array<std::uint32_t, 4> Version{}; // major, minor, release, build
  std::string Copyright, ProgramName, UninstallName, RunningCheckNames, DefaultInstallDir,
      DefaultGroup, UninstallerPath, LogPath;
  std::uint32_t BackgroundColor = 0;
  std::uint32_t Flags = 0;
  std::uint32_t Stage0Count = 0, Stage1Count = 0, RestCount = 0;
  std::string Publisher, InfoURL, HelpLink, UpdateURL, Contact, Comments1, Comments2;

  std::string Store() const; // exactly Size bytes; a revision of 0 is written as 9
  // Raises EQVInstFormatError unless bytes holds exactly Size bytes.
  static TQVInstallSettings Load(const std::string &bytes);
  std::string VersionText() const;
};

// Option flags of the settings record.
enum : std::uint32_t {
  QVFlagLogBit0 = 1u << 0,
  QVFlagCleanDirs = 1u << 1,
  QVFlagCarried = 1u << 2,
  QVFlagUninstall = 1u << 3,
  QVFlagDesktopShortcut = 1u << 4,
  QVFlagLaunch = 1u << 5,
  QVFlagUpdate = 3u << 6,
  QVFlagAllUsers = 1u << 8,
  QVFlagCheckNewer = 1u << 9,
  // Offer "Start <program> when you log in"; objects with the running
  // condition QVConditionAutostart run only when the user ticks it.
  QVFlagAutostart = 1u << 10,
};

// Running conditions of objects beyond those of the package format (0 to 4;
// 5 and every other value never run).
inline constexpr std::uint8_t QVConditionAutostart = 6;

class TQVInstallList : public TQVCustomUIList {
public:
  TQVInstallSettings Settings;
  std::string TaggedText;
  std::string WelcomePicture; // a bitmap, or empty
  std::string LicenceText, ReadmeText;
  std::string FinishSkin;

  // The option flags, unpacked.
  bool RemoveCleanDirs() const { return Settings.Flags & QVFlagCleanDirs; }
  bool WriteUninstall() const { return Settings.Flags & QVFlagUninstall; }
  bool OfferDesktopShortcut() const { return Settings.Flags & QVFlagDesktopShortcut; }
  bool OfferLaunch() const { return Settings.Flags & QVFlagLaunch; }
  bool UpdateMode() const { return Settings.Flags & QVFlagUpdate; }
  bool AllUsers() const { return Settings.Flags & QVFlagAllUsers; }
  bool CheckNewer() const { return Settings.Flags & QVFlagCheckNewer; }
  bool OfferAutostart() const { return Settings.Flags & QVFlagAutostart; }

  // Where each group of entries begins in the container.
  int Stage0Entry() const { return 6; }
  int Stage1Entry() const { return 6 + static_cast<int>(Settings.Stage0Count); }
  int RestEntry() const { return Stage1Entry() + static_cast<int>(Settings.Stage1Count); }
  int FirstFileEntry() const { return RestEntry() + static_cast<int>(Settings.RestCount); }

  // A tagged-text section: the text between the first opening tag and the
  // next closing tag, tags in any case ("clean dirs" for <clean dirs>).
  std::string TaggedSection(const std::string &name) const;

  // While true, AddObject hands every package file (action 3 with a source
  // and a file index of 0 or more) the next file index.
  bool NumberFiles = false;
  int AddObject(std::uint8_t stage, std::uint8_t option, const std::string &sourcePath,
                const std::string &lines, std::uint32_t extra, std::uint8_t condition,
                std::uint32_t value, std::uint8_t undoAction, std::uint8_t action,
                std::int32_t fileIndex) override;
  int ReadHeader(TQVResReader &reader) override;
  // Regroups the objects (stage 0, stage 1, the rest, each in its order),
  // numbers the package files in that order, stores counts in the settings
  // and writes entries 0 to 5.
  void WriteHeader(TQVResWriter &writer) override;
  void SetGlobals() override;

  void DetectOldVersions();
  bool OldVersionIn(const std::string &directory);
  bool InstallationIn(const std::string &directory);
  // Appends the objects of the system's uninstall entry (flag bit 3 only).
  void AddUninstallEntry();
  // Runs the objects after the stage-0 and stage-1 groups on the package in
  // stream; false when an object failed in a way that stops the run.
  bool Install(TQVUndoList &undo, TQVUndoList &tempUndo, TStream &package);
  std::string ExpandMacros(const std::string &text) const;

  // With StopOnCreateError a target file that cannot be written ends the run
  // with false, as every other failure does, so the caller can undo what was
  // done; without it the run goes on with the next object.
  bool StopOnCreateError = false;
  // Called with each object, Lines expanded and root settled, just before its
  // action runs; an exception thrown here leaves Install at once (a cancel).
  std::function<void(const TQVInstallObject &)> BeforeAction;
  // The message of the failure that made Install return false.
  std::string FailureText;

protected:
  void CheckObjects() override;

private:
  int nextFileIndex_ = 0;
  // The version test of detection on a candidate file with bounds lines.
  bool CandidateMatches(const TQVInstallObject &o, const std::string &candidate,
                        const std::string &lower, const std::string &upper) const;
  bool FindIn(const std::string &directory, int actionA, int actionB);
};

// Progress texts by stage, for installing and for uninstalling.
std::string InstallStageText(int stage);
std::string UninstallStageText(int stage);
