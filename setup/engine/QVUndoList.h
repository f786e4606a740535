// The undo list and the uninstall log: the objects an installation performed,
// undone last first.
#pragma once

#include "setup/engine/QVCustomUIList.h"

#include <cstdint>
#include <string>

// Entry 0 of a log: 1552 bytes.
struct TQVUndoHeader {
  static constexpr std::size_t Size = 1552;

  std::uint32_t Format = 2021; // 2002 is accepted too
  std::uint32_t Revision = 9;
  std::string AppName, UninstallName, RunningCheckNames, InstallDir, UninstallerPath, LogPath;
  std::uint32_t Flags = 0; // bit 1 offer clean-up, bit 2 installed for all users

  std::string Store() const; // a revision of 0 is written as 9
  // Raises EQVInstFormatError unless bytes holds exactly Size bytes.
  static TQVUndoHeader Load(const std::string &bytes);
};

class TQVUndoList : public TQVCustomUIList {
public:
  TQVUndoHeader UHeader;
  std::string TaggedText;

  bool OfferCleanDirs() const { return UHeader.Flags & 2u; }
  bool AllUsers() const { return UHeader.Flags & 4u; }
  bool FormatKnown() const { return UHeader.Format == 2021 || UHeader.Format == 2002; }
  std::string TaggedSection(const std::string &name) const;

  int ReadHeader(TQVResReader &reader) override;
  void WriteHeader(TQVResWriter &writer) override;
  void SetGlobals() override;

  // Runs every object's undo action, last first, and drops the objects whose
  // undo succeeded; failed ones stay. With startupCleanup (the uninstaller's
  // run) the Run values that start any of the files to be deleted go first.
  // Returns the result of the last undo action run.
  bool Undo(bool startupCleanup);
};
