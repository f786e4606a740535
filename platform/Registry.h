// The registry: hierarchical keys of typed values, kept in SQLite databases.
//
// Hives: HKEY_CURRENT_USER and HKEY_CLASSES_ROOT live in the user's database
// ($XDG_CONFIG_HOME/quorvane/registry.db); HKEY_LOCAL_MACHINE lives in a machine
// database that only root may write (/var/lib/quorvane/machine-registry.db).
// QUORVANE_USER_REGISTRY and QUORVANE_MACHINE_REGISTRY override the two paths
// (tests point them into temporary folders). Reading a hive whose file is
// missing sees it empty and creates nothing. The machine database keeps a
// rollback journal instead of WAL, so that users who may not write its folder
// can still read it. The machine key Software\Microsoft\Windows\CurrentVersion
// always exists and reads ProgramFilesDir as "/opt/" until a value is stored.
//
// Key names are compared without regard to ASCII letter case and keep the case
// they were created with. Every write is one transaction, so processes that
// write different values at the same time never lose each other's writes.
//
// The current user's Software\Microsoft\Windows\CurrentVersion\Run key is
// not stored in the database: its values are the freedesktop autostart
// entries of the user (see Autostart.h).
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using HKEY = std::uint32_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;

enum class TRegDataType { rdUnknown, rdString, rdInteger, rdBinary };

// Raised by reads of missing or mistyped values (where no default applies) and
// by failed writes. The message names the value or key.
class ERegistryException : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The database file that holds a hive ("" for an unknown root or without a
// home); what a download must never overwrite.
std::string RegistryStorePath(HKEY root);

class TRegistry {
public:
  TRegistry();
  virtual ~TRegistry();
  TRegistry(const TRegistry &) = delete;
  TRegistry &operator=(const TRegistry &) = delete;

  HKEY RootKey() const { return rootKey_; }
  void SetRootKey(HKEY root); // closes the open key

  // A key starting with "\" is taken from the root, otherwise relative to the
  // open key. OpenKey fails when the key is missing and canCreate is false.
  bool OpenKey(const std::string &key, bool canCreate);
  bool OpenKeyReadOnly(const std::string &key);
  void CloseKey();
  const std::string &CurrentPath() const { return currentPath_; }
  bool HasCurrentKey() const { return hasKey_; }

  // Creates the key and its missing parents and leaves the open key alone;
  // raises ERegistryException ("Failed to create key <key>") when it cannot.
  bool CreateKey(const std::string &key);
  // With all its subkeys and values; false when missing or not allowed.
  bool DeleteKey(const std::string &key);
  bool KeyExists(const std::string &key);

  // Subkey names and value names of the open key, in creation case, sorted
  // without regard to case.
  std::vector<std::string> GetKeyNames();
  std::vector<std::string> GetValueNames();

  bool ValueExists(const std::string &name);
  bool DeleteValue(const std::string &name);
  TRegDataType GetDataType(const std::string &name);
  // Bytes (a string's with its terminating zero, as Windows counts); -1 when missing.
  int GetDataSize(const std::string &name);

  std::string ReadString(const std::string &name); // "" when missing
  void WriteString(const std::string &name, const std::string &value);
  std::int32_t ReadInteger(const std::string &name);
  void WriteInteger(const std::string &name, std::int32_t value);
  bool ReadBool(const std::string &name); // stored as integer 0/1
  void WriteBool(const std::string &name, bool value);
  double ReadFloat(const std::string &name); // stored as 8-byte binary
  void WriteFloat(const std::string &name, double value);
  double ReadDateTime(const std::string &name);
  void WriteDateTime(const std::string &name, double value);
  std::string ReadBinaryData(const std::string &name);
  void WriteBinaryData(const std::string &name, const std::string &bytes);

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  HKEY rootKey_ = HKEY_CURRENT_USER;
  std::string currentPath_;
  bool hasKey_ = false;
  bool readOnly_ = false;
};
