// The registry kept in SQLite: one database for the user's hives, one for the machine.
#include "platform/Registry.h"

#include "platform/Autostart.h"
#include "platform/Folders.h"
#include "platform/PlatformUtil.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace qvos;
using detail::AsciiLower;

namespace {

// Value types as the Windows registry numbers them.
constexpr int kRegSz = 1, kRegExpandSz = 2, kRegBinary = 3, kRegDword = 4;

// Given to sqlite3_busy_timeout in Prepare: a locked database is retried for up to 5 seconds
// before a call reports SQLITE_BUSY.
constexpr int kBusyTimeoutMs = 5000;

// Keys that Windows always has: the Run key of the user (kept as autostart
// entries), and the machine's CurrentVersion key with its built-in values.
// Stored paths have no leading "\\".
constexpr const char *kRunKeyName = qvos::kRunKeyPath + 1;
// Stored and looked-up paths are lower case, so this form is compared with them; the mixed-case
// form below is what GetKeyNames lists.
constexpr char kCurrentVersionLc[] = "software\\microsoft\\windows\\currentversion";
constexpr char kCurrentVersionName[] = "Software\\Microsoft\\Windows\\CurrentVersion";

// keyLc must already be lower case, because LoadValue and GetValueNames compare it with the
// lowered key path byte for byte.
struct BuiltInValue {
  const char *keyLc;
  const char *name;
  const char *text;
};
// Machine values read when the machine database has none of that name.
constexpr BuiltInValue kMachineDefaults[] = {{kCurrentVersionLc, "ProgramFilesDir", "/opt/"}};

// The number kept in the hive column of both tables. Classes root and current user share the user
// database and are told apart only by this code; -1 marks any other root, and the entry points
// refuse it.
int HiveCode(HKEY root) {
  switch (root) {
  case HKEY_CLASSES_ROOT:
    return 0;
  case HKEY_CURRENT_USER:
    return 1;
  case HKEY_LOCAL_MACHINE:
    return 2;
  default:
    return -1;
  }
}

bool IsMachine(HKEY root) {
  return root == HKEY_LOCAL_MACHINE;
}

// Environment overrides come first. The user default lies under ConfigHome, for example
// "/home/u/.config/" gives "/home/u/.config/quorvane/registry.db"; the result is "" when no config
// folder is known.
std::string DatabasePath(HKEY root) {
  if (IsMachine(root)) {
    const std::string path = detail::Env("QUORVANE_MACHINE_REGISTRY");
    return path.empty() ? std::string("/var/lib/quorvane/machine-registry.db") : path;
  }
  const std::string path = detail::Env("QUORVANE_USER_REGISTRY");
  if (!path.empty()) return path;
  const std::string config = ConfigHome();
  return config.empty() ? std::string() : config + "quorvane/registry.db";
}

// Only root writes the machine hive; everyone may read it.
bool CanWriteHive(HKEY root) {
  return HiveCode(root) >= 0 && (!IsMachine(root) || IsAdministrator());
}

// ---------------------------------------------------------------------------
// SQLite access

class Database {
public:
  // The pid and the file identity are recorded at open, so a fork or a replaced file can be
  // detected later.
  Database(sqlite3 *db, std::string path, dev_t device, ino_t inode)
      : db_(db), path_(std::move(path)), owner_(::getpid()), device_(device), inode_(inode) {}
  ~Database() {
    // A forked child must not close (and so checkpoint or unlink) the parent's files.
    if (owner_ == ::getpid()) sqlite3_close_v2(db_);
  }
  Database(const Database &) = delete;
  Database &operator=(const Database &) = delete;

  sqlite3 *Handle() const { return db_; }
  const std::string &Path() const { return path_; }
  // False in a forked child, where Connect then opens a fresh connection instead of reusing the
  // parent's.
  bool OwnedHere() const { return owner_ == ::getpid(); }
  // For a file deleted or replaced under us: closing would remove the "-wal"
  // and "-shm" files by name, which may belong to the new file by now.
  void KeepFilesOnClose() {
    // Sets SQLite's persistent-WAL flag on the connection before it is dropped.
    int keep = 1;
    sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
  }
  // Still the file at our path (not deleted or replaced since we opened it).
  bool StillThere() const {
    struct stat st {};
    // Both device and inode must match: a new file created at the same path has the same name but
    // a different inode.
    return ::stat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
  }

private:
  sqlite3 *db_;
  std::string path_;
  pid_t owner_;
  dev_t device_;
  ino_t inode_;
};

class Statement {
public:
  // When preparing fails, stmt_ stays null: every later bind is skipped and Step gives
  // SQLITE_ERROR, so Run and Row report false and callers need no separate check.
  Statement(sqlite3 *db, const char *sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
      sqlite3_finalize(stmt_);
      stmt_ = nullptr;
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;

  Statement &Int(int index, int value) {
    if (stmt_) sqlite3_bind_int(stmt_, index, value);
    return *this;
  }
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so temporaries such as AsciiLower results may
  // die before the statement steps.
  Statement &Text(int index, const std::string &value) {
    if (stmt_)
      sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                        SQLITE_TRANSIENT);
    return *this;
  }
  Statement &Blob(int index, const std::string &value) {
    // A non-null pointer, so that an empty value is an empty blob and not NULL.
    if (stmt_)
      sqlite3_bind_blob(stmt_, index, value.empty() ? "" : value.data(),
                        static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // Each call advances one row; a query is read by calling Row until it turns false.
  int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  bool Run() { return Step() == SQLITE_DONE; }
  bool Row() { return Step() == SQLITE_ROW; }

  int ColumnInt(int column) const { return sqlite3_column_int(stmt_, column); }
  // Also used for TEXT columns. SQLite gives a null pointer for NULL and for zero-length data, and
  // both become "".
  std::string ColumnBytes(int column) const {
    const void *data = sqlite3_column_blob(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    return data ? std::string(static_cast<const char *>(data), static_cast<std::size_t>(size))
                : std::string();
  }

private:
  sqlite3_stmt *stmt_ = nullptr;
};

// Can run several statements in one string, as kSchema needs; the error message is discarded.
bool Execute(sqlite3 *db, const char *sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// One write: BEGIN IMMEDIATE takes the write lock at once (waiting up to the
// busy time-out), so concurrent writers queue instead of failing on upgrade.
class Transaction {
public:
  // open_ records whether BEGIN succeeded. Every early return before Commit reaches the
  // destructor, which rolls back, so partly done writes are never kept.
  explicit Transaction(sqlite3 *db) : db_(db), open_(Execute(db, "BEGIN IMMEDIATE")) {}
  ~Transaction() {
    if (open_) Execute(db_, "ROLLBACK");
  }
  Transaction(const Transaction &) = delete;
  Transaction &operator=(const Transaction &) = delete;

  bool Open() const { return open_; }
  // A failed COMMIT leaves open_ true, so the destructor still issues ROLLBACK.
  bool Commit() {
    if (!open_ || !Execute(db_, "COMMIT")) return false;
    open_ = false;
    return true;
  }

private:
  sqlite3 *db_;
  bool open_;
};

// Paths and names are stored lower-cased for case-blind lookup, beside the name as first written.
// The root key has no row: top-level keys have parent_lc "", and values of the root have key_lc
// "". The parent index serves GetKeyNames.
constexpr char kSchema[] =
    "CREATE TABLE IF NOT EXISTS keys("
    "  hive INTEGER NOT NULL, path_lc TEXT NOT NULL, parent_lc TEXT NOT NULL, name TEXT NOT NULL,"
    "  PRIMARY KEY(hive, path_lc)) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS keys_by_parent ON keys(hive, parent_lc);"
    "CREATE TABLE IF NOT EXISTS vals("
    "  hive INTEGER NOT NULL, key_lc TEXT NOT NULL, name_lc TEXT NOT NULL, name TEXT NOT NULL,"
    "  type INTEGER NOT NULL, data BLOB NOT NULL,"
    "  PRIMARY KEY(hive, key_lc, name_lc)) WITHOUT ROWID;";

// The single text result of a query ("" when there is none).
std::string QueryText(sqlite3 *db, const char *sql) {
  // Steps only once, so only the first row's first column is read.
  Statement query(db, sql);
  return query.Row() ? query.ColumnBytes(0) : std::string();
}

// The user's database runs in WAL mode: readers never wait for the writer.
// The machine database keeps a rollback journal, because only there can a
// reader without write permission on the folder open it (WAL needs a
// shared-memory file beside the database that every reader can create).
// Setting up an existing file writes nothing.
bool Prepare(sqlite3 *db, bool machine) {
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  if (sqlite3_db_readonly(db, "main") == 1) return true;
  const char *wanted = machine ? "delete" : "wal";
  // Changing the journal mode needs the file to ourselves for an instant.
  for (int attempt = 0; QueryText(db, "PRAGMA journal_mode") != wanted; ++attempt) {
    if (attempt == 50) return false;
    if (!Execute(db, machine ? "PRAGMA journal_mode=DELETE" : "PRAGMA journal_mode=WAL"))
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // FULL syncs at each commit of the shared machine file; in WAL mode NORMAL syncs at checkpoints.
  Execute(db, machine ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
  // The names are sorted before group_concat, so "keys,vals" appears only when both tables exist;
  // otherwise the schema is made, and its IF NOT EXISTS covers another process having made it in
  // the meantime.
  if (QueryText(db,
                "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master "
                "WHERE type='table' AND name IN ('keys', 'vals') ORDER BY name)") == "keys,vals")
    return true;
  Transaction transaction(db);
  return transaction.Open() && Execute(db, kSchema) && transaction.Commit();
}

// Guards gDatabases; Connect holds it for the whole lookup and open, so two threads never open the
// same file at once.
std::mutex gDatabasesLock;
// One connection per file, kept for the life of the process.
std::map<std::string, std::shared_ptr<Database>> gDatabases;

// The connection to a database file, shared within the process. Null when a
// read finds no file (an empty hive) or the file cannot be opened.
std::shared_ptr<Database> Connect(const std::string &path, bool machine, bool forWrite) {
  if (path.empty()) return nullptr;
  std::lock_guard<std::mutex> guard(gDatabasesLock);
  // operator[] makes an empty slot on a first lookup, which the code below then fills or leaves
  // empty.
  std::shared_ptr<Database> &slot = gDatabases[path];
  // Reused only when it was opened in this process and the file at the path is still the one it
  // opened.
  if (slot && slot->OwnedHere() && slot->StillThere()) return slot;
  // The old connection is about to be dropped for a file that was replaced or deleted, so its WAL
  // files are kept.
  if (slot && slot->OwnedHere()) slot->KeepFilesOnClose();
  const bool exists = detail::IsRegularFile(path);
  // A read of a missing file returns null and creates nothing, so reading never makes a database
  // appear.
  if (!exists && !forWrite) return nullptr;
  // A non-root caller opens the machine file read-only; Get has already refused that caller's
  // writes through CanWriteHive.
  const bool writable = !machine || IsAdministrator();
  // A missing file is made only by a writer, after its folder: 0755 for the machine, 0700 for the
  // user.
  if (!exists &&
      !(writable && detail::ForceDirectories(detail::FolderOf(path), machine ? 0755 : 0700)))
    return nullptr;
  sqlite3 *db = nullptr;
  const int flags = (writable ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY);
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    // sqlite3_open_v2 can hand back a handle even when it fails, so it is closed here too.
    sqlite3_close_v2(db);
    return nullptr;
  }
  // A new machine file is readable by everyone but writable only by root; a new user file is
  // private.
  if (!exists) ::chmod(path.c_str(), machine ? 0644 : 0600);
  struct stat st {};
  // The identity is taken after the open, so StillThere compares with the file this connection
  // really has.
  if (::stat(path.c_str(), &st) != 0 || !Prepare(db, machine)) {
    sqlite3_close_v2(db);
    return nullptr;
  }
  // Replacing the slot drops the map's reference to any previous connection.
  slot = std::make_shared<Database>(db, path, st.st_dev, st.st_ino);
  return slot;
}

// ---------------------------------------------------------------------------
// Key paths

std::vector<std::string> SplitKey(const std::string &key) {
  // Empty parts are dropped, so leading, trailing and doubled backslashes change nothing:
  // "\\a\\\\b\\" gives "a" and "b".
  std::vector<std::string> parts;
  for (std::string &part : detail::Split(key, '\\'))
    if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

// Joins the first count parts; count 0 gives "", the root's path, which is the parent_lc of
// top-level keys.
std::string JoinKey(const std::vector<std::string> &parts, std::size_t count) {
  std::string path;
  for (std::size_t i = 0; i < count && i < parts.size(); ++i) {
    if (i > 0) path += '\\';
    path += parts[i];
  }
  return path;
}

// True when lc is the key itself or one of its ancestors (the root included).
bool IsSelfOrAncestor(const std::string &lc, const char *keyLc) {
  // Requires a backslash after the prefix: "software\\microsoft" is an ancestor of the
  // CurrentVersion key, but "software\\micro" is not, because 'o' follows it there.
  const std::string key = keyLc;
  return lc.empty() || lc == key ||
         (key.size() > lc.size() && key.compare(0, lc.size(), lc) == 0 && key[lc.size()] == '\\');
}

// The keys that exist without a row of ours.
bool IsBuiltInKey(HKEY root, const std::string &lc) {
  // The root of a valid hive always exists; classes root has no other built-in key.
  if (HiveCode(root) < 0) return false;
  if (lc.empty()) return true;
  static const std::string runKeyLc = AsciiLower(kRunKeyName);
  if (root == HKEY_CURRENT_USER) return IsSelfOrAncestor(lc, runKeyLc.c_str());
  if (root == HKEY_LOCAL_MACHINE) return IsSelfOrAncestor(lc, kCurrentVersionLc);
  return false;
}

bool IsRunKey(HKEY root, const std::string &path) {
  // Values of the user's Run key are handled by the Autostart functions instead of the database.
  return root == HKEY_CURRENT_USER && IsRunKeyPath(path);
}

struct RegValue {
  int type = 0;
  std::string data;
};

// REG_EXPAND_SZ reads as a plain string; any other stored number gives rdUnknown.
TRegDataType DataTypeOf(int type) {
  switch (type) {
  case kRegSz:
  case kRegExpandSz:
    return TRegDataType::rdString;
  case kRegDword:
    return TRegDataType::rdInteger;
  case kRegBinary:
    return TRegDataType::rdBinary;
  default:
    return TRegDataType::rdUnknown;
  }
}

std::string Quoted(const std::string &name) {
  return "'" + name + "'";
}

[[noreturn]] void ThrowInvalidType(const std::string &name) {
  throw ERegistryException("Invalid data type for " + Quoted(name));
}
[[noreturn]] void ThrowGetFailed(const std::string &name) {
  throw ERegistryException("Failed to get data for " + Quoted(name));
}
[[noreturn]] void ThrowSetFailed(const std::string &name) {
  throw ERegistryException("Failed to set data for " + Quoted(name));
}

// Little-endian encodings, as the registry classes store integers and doubles.
std::string EncodeUInt(std::uint64_t value, int bytes) {
  std::string data;
  for (int i = 0; i < bytes; ++i)
    data += static_cast<char>((value >> (8 * i)) & 0xFF);
  return data;
}
std::uint64_t DecodeUInt(const std::string &data) {
  std::uint64_t value = 0;
  // Walks from the last byte down, so the bytes 04 03 02 01 give back 0x01020304; callers check
  // the size first.
  for (std::size_t i = data.size(); i-- > 0;)
    value = (value << 8) | static_cast<unsigned char>(data[i]);
  return value;
}

bool KeyRowExists(Database *db, int hive, const std::string &lc) {
  Statement query(db->Handle(), "SELECT 1 FROM keys WHERE hive=?1 AND path_lc=?2");
  return query.Int(1, hive).Text(2, lc).Row();
}

// Inserts the key and every missing ancestor; existing keys keep their case.
bool InsertKeyChain(Database *db, int hive, const std::string &path) {
  // "Software\\Foo" inserts ("software", "", "Software") and then ("software\\foo", "software",
  // "Foo"). OR IGNORE keeps rows that already exist, so the case of the first writer stays.
  const std::vector<std::string> parts = SplitKey(path);
  for (std::size_t depth = 1; depth <= parts.size(); ++depth) {
    Statement insert(db->Handle(), "INSERT OR IGNORE INTO keys(hive, path_lc, parent_lc, name) "
                                   "VALUES(?1, ?2, ?3, ?4)");
    insert.Int(1, hive)
        .Text(2, AsciiLower(JoinKey(parts, depth)))
        .Text(3, AsciiLower(JoinKey(parts, depth - 1)))
        .Text(4, parts[depth - 1]);
    if (!insert.Run()) return false;
  }
  return true;
}

} // namespace

// ---------------------------------------------------------------------------

struct TRegistry::Impl {
  // Hold the current connection of each database, keeping it alive while callers use the raw
  // pointer that Get returns.
  std::shared_ptr<Database> user, machine;

  // The database of a hive for this call (the paths follow the environment);
  // null when a read finds no database or a write is not allowed.
  Database *Get(HKEY root, bool forWrite) {
    // The path is worked out again on every call, so a change of the environment variables takes
    // effect at once, while Connect reuses a cached connection to the same file.
    if (HiveCode(root) < 0 || (forWrite && !CanWriteHive(root))) return nullptr;
    const std::string path = DatabasePath(root);
    std::shared_ptr<Database> &held = IsMachine(root) ? machine : user;
    held = Connect(path, IsMachine(root), forWrite);
    return held.get();
  }

  bool KeyExists(HKEY root, const std::string &path) {
    const std::string lc = AsciiLower(path);
    // Built-in keys exist without any database, so they are checked before one is opened.
    if (IsBuiltInKey(root, lc)) return true;
    Database *db = Get(root, false);
    return db && KeyRowExists(db, HiveCode(root), lc);
  }

  bool CreateKey(HKEY root, const std::string &path) {
    // Checked first, so a non-root caller cannot create even a machine key that already exists.
    if (!CanWriteHive(root)) return false;
    // The Run key and keys that already exist need no row, and this makes no transaction.
    if (IsRunKey(root, path) || KeyExists(root, path)) return true;
    Database *db = Get(root, true);
    if (!db) return false;
    Transaction transaction(db->Handle());
    return transaction.Open() && InsertKeyChain(db, HiveCode(root), path) && transaction.Commit();
  }

  // Order: the Run key goes to autostart, then a stored row is used, then a machine default, so a
  // stored value hides the default of the same name.
  bool LoadValue(HKEY root, const std::string &path, const std::string &name, RegValue &value) {
    if (IsRunKey(root, path)) {
      value.type = kRegSz;
      return AutostartRead(name, value.data);
    }
    const std::string keyLc = AsciiLower(path), nameLc = AsciiLower(name);
    if (Database *db = Get(root, false)) {
      Statement query(db->Handle(), "SELECT type, data FROM vals "
                                    "WHERE hive=?1 AND key_lc=?2 AND name_lc=?3");
      if (query.Int(1, HiveCode(root)).Text(2, keyLc).Text(3, nameLc).Row()) {
        value.type = query.ColumnInt(0);
        value.data = query.ColumnBytes(1);
        return true;
      }
    }
    if (IsMachine(root)) {
      for (const BuiltInValue &builtIn : kMachineDefaults) {
        if (keyLc == builtIn.keyLc && nameLc == AsciiLower(builtIn.name)) {
          value.type = kRegSz;
          value.data = builtIn.text;
          return true;
        }
      }
    }
    return false;
  }

  // One value written in one transaction; false when it could not be.
  bool StoreValue(HKEY root, const std::string &path, const std::string &name, int type,
                  const std::string &data) {
    // The Run key takes only REG_SZ values, and they go to autostart.
    if (IsRunKey(root, path)) return type == kRegSz && AutostartWrite(name, data);
    Database *db = Get(root, true);
    if (!db) return false;
    const int hive = HiveCode(root);
    const std::string keyLc = AsciiLower(path);
    Transaction transaction(db->Handle());
    if (!transaction.Open()) return false;
    // A key that another process deleted meanwhile takes no values.
    if (!keyLc.empty() && !KeyRowExists(db, hive, keyLc) &&
        !(IsBuiltInKey(root, keyLc) && InsertKeyChain(db, hive, path)))
      return false;
    // On conflict only the type and data change, so a value keeps the case of its name as first
    // written.
    Statement upsert(db->Handle(),
                     "INSERT INTO vals(hive, key_lc, name_lc, name, type, data) "
                     "VALUES(?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(hive, key_lc, name_lc) "
                     "DO UPDATE SET type=excluded.type, data=excluded.data");
    upsert.Int(1, hive).Text(2, keyLc).Text(3, AsciiLower(name)).Text(4, name).Int(5, type);
    upsert.Blob(6, data);
    // When the insert fails, Commit is not reached and the transaction rolls back on return.
    return upsert.Run() && transaction.Commit();
  }
};

TRegistry::TRegistry() : impl_(std::make_unique<Impl>()) {}

TRegistry::~TRegistry() = default;

// Any open path belonged to the old hive, so it is closed.
void TRegistry::SetRootKey(HKEY root) {
  CloseKey();
  rootKey_ = root;
}

namespace {
// A key starting with "\" is absolute; otherwise it continues the open key.
std::string ResolveKey(const std::string &key, bool hasKey, const std::string &current) {
  // With "Software" open, "Foo\\Bar" gives "Software\\Foo\\Bar" and "\\Foo" gives "Foo"; an empty
  // key gives the open key itself.
  std::vector<std::string> parts = SplitKey(key);
  if ((key.empty() || key[0] != '\\') && hasKey) {
    std::vector<std::string> full = SplitKey(current);
    full.insert(full.end(), parts.begin(), parts.end());
    parts = std::move(full);
  }
  return JoinKey(parts, parts.size());
}
} // namespace

// With canCreate the whole chain of keys is made; the key opened this way is writable.
bool TRegistry::OpenKey(const std::string &key, bool canCreate) {
  if (HiveCode(rootKey_) < 0) return false;
  const std::string path = ResolveKey(key, hasKey_, currentPath_);
  if (canCreate ? !impl_->CreateKey(rootKey_, path) : !impl_->KeyExists(rootKey_, path))
    return false;
  currentPath_ = path;
  hasKey_ = true;
  readOnly_ = false;
  return true;
}

// Write and delete calls are refused while readOnly_ is set; the open key itself is found as in
// OpenKey.
bool TRegistry::OpenKeyReadOnly(const std::string &key) {
  if (HiveCode(rootKey_) < 0) return false;
  const std::string path = ResolveKey(key, hasKey_, currentPath_);
  if (!impl_->KeyExists(rootKey_, path)) return false;
  currentPath_ = path;
  hasKey_ = true;
  readOnly_ = true;
  return true;
}

void TRegistry::CloseKey() {
  currentPath_.clear();
  hasKey_ = false;
  readOnly_ = false;
}

// Reports failure by throwing, so it only ever returns true; the open key does not change.
bool TRegistry::CreateKey(const std::string &key) {
  const std::string path = ResolveKey(key, hasKey_, currentPath_);
  if (readOnly_ || !impl_->CreateKey(rootKey_, path))
    throw ERegistryException("Failed to create key " + key);
  return true;
}

bool TRegistry::DeleteKey(const std::string &key) {
  const std::string path = ResolveKey(key, hasKey_, currentPath_);
  const std::string lc = AsciiLower(path);
  // The root and the Run key cannot be deleted; a built-in key without a row of its own fails the
  // row check below.
  if (readOnly_ || lc.empty() || IsRunKey(rootKey_, path)) return false;
  Database *db = impl_->Get(rootKey_, true);
  if (!db) return false;
  const int hive = HiveCode(rootKey_);
  Transaction transaction(db->Handle());
  if (!transaction.Open() || !KeyRowExists(db, hive, lc)) return false;
  // The subtree of "a\b" is "a\b" and every path between "a\b\" and "a\b]"
  // ("]" follows "\" in byte order), which the primary key finds by range.
  Statement keys(db->Handle(), "DELETE FROM keys WHERE hive=?1 AND "
                               "(path_lc=?2 OR (path_lc>=?3 AND path_lc<?4))");
  // For "a\\b" the rows "a\\b\\c" are caught, while "a\\bc" is not, because 'c' sorts after ']'.
  keys.Int(1, hive).Text(2, lc).Text(3, lc + "\\").Text(4, lc + "]");
  Statement values(db->Handle(), "DELETE FROM vals WHERE hive=?1 AND "
                                 "(key_lc=?2 OR (key_lc>=?3 AND key_lc<?4))");
  values.Int(1, hive).Text(2, lc).Text(3, lc + "\\").Text(4, lc + "]");
  // Keys and values of the subtree go in one transaction, so none of it is removed unless all of
  // it is.
  return keys.Run() && values.Run() && transaction.Commit();
}

bool TRegistry::KeyExists(const std::string &key) {
  return impl_->KeyExists(rootKey_, ResolveKey(key, hasKey_, currentPath_));
}

// Only direct children, found by parent_lc; they are read with the case they were stored with.
std::vector<std::string> TRegistry::GetKeyNames() {
  std::vector<std::string> names;
  if (!hasKey_) return names;
  const std::string lc = AsciiLower(currentPath_);
  if (Database *db = impl_->Get(rootKey_, false)) {
    Statement query(db->Handle(), "SELECT name FROM keys WHERE hive=?1 AND parent_lc=?2");
    query.Int(1, HiveCode(rootKey_)).Text(2, lc);
    while (query.Row())
      names.push_back(query.ColumnBytes(0));
  }
  // The built-in keys below this one, unless stored already.
  const char *builtIn = rootKey_ == HKEY_CURRENT_USER    ? kRunKeyName
                        : rootKey_ == HKEY_LOCAL_MACHINE ? kCurrentVersionName
                                                         : nullptr;
  if (builtIn) {
    const std::vector<std::string> parts = SplitKey(builtIn);
    const std::vector<std::string> here = SplitKey(currentPath_);
    // Adds the next part of the built-in path when the open key is an ancestor of it: with
    // "Software" open in the machine hive, "Microsoft" is added.
    if (here.size() < parts.size() && AsciiLower(JoinKey(parts, here.size())) == lc) {
      const std::string &child = parts[here.size()];
      if (std::none_of(names.begin(), names.end(),
                       [&](const std::string &name) { return detail::EqualsNoCase(name, child); }))
        names.push_back(child);
    }
  }
  // Sorted without regard to case, so stored and built-in names come out in one order.
  std::sort(names.begin(), names.end(), detail::LessNoCase);
  return names;
}

std::vector<std::string> TRegistry::GetValueNames() {
  std::vector<std::string> names;
  if (!hasKey_) return names;
  // Names of the Run key come only from autostart.
  if (IsRunKey(rootKey_, currentPath_)) return AutostartNames();
  const std::string lc = AsciiLower(currentPath_);
  if (Database *db = impl_->Get(rootKey_, false)) {
    Statement query(db->Handle(), "SELECT name FROM vals WHERE hive=?1 AND key_lc=?2");
    query.Int(1, HiveCode(rootKey_)).Text(2, lc);
    while (query.Row())
      names.push_back(query.ColumnBytes(0));
  }
  // A machine default is listed only when the open key is its key and no stored name already
  // matches it.
  if (IsMachine(rootKey_)) {
    for (const BuiltInValue &builtIn : kMachineDefaults) {
      const std::string name = builtIn.name;
      if (lc == builtIn.keyLc &&
          std::none_of(names.begin(), names.end(),
                       [&](const std::string &other) { return detail::EqualsNoCase(other, name); }))
        names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end(), detail::LessNoCase);
  return names;
}

bool TRegistry::ValueExists(const std::string &name) {
  RegValue value;
  return hasKey_ && impl_->LoadValue(rootKey_, currentPath_, name, value);
}

bool TRegistry::DeleteValue(const std::string &name) {
  if (!hasKey_ || readOnly_) return false;
  if (IsRunKey(rootKey_, currentPath_)) return AutostartDelete(name);
  Database *db = impl_->Get(rootKey_, true);
  if (!db) return false;
  Transaction transaction(db->Handle());
  Statement erase(db->Handle(), "DELETE FROM vals WHERE hive=?1 AND key_lc=?2 AND name_lc=?3");
  erase.Int(1, HiveCode(rootKey_)).Text(2, AsciiLower(currentPath_)).Text(3, AsciiLower(name));
  if (!transaction.Open() || !erase.Run()) return false;
  // Read before Commit so it counts the DELETE just run; deleting a missing value gives false.
  const bool deleted = sqlite3_changes(db->Handle()) > 0;
  return transaction.Commit() && deleted;
}

TRegDataType TRegistry::GetDataType(const std::string &name) {
  RegValue value;
  if (!hasKey_ || !impl_->LoadValue(rootKey_, currentPath_, name, value))
    return TRegDataType::rdUnknown;
  return DataTypeOf(value.type);
}

// "abc" as a string gives 4, an 8-byte binary value gives 8; sizes are clamped to the largest int,
// and a missing value gives -1.
int TRegistry::GetDataSize(const std::string &name) {
  RegValue value;
  if (!hasKey_ || !impl_->LoadValue(rootKey_, currentPath_, name, value)) return -1;
  // Like the Windows registry, a string's size counts its terminating zero.
  const std::size_t size =
      value.data.size() + (DataTypeOf(value.type) == TRegDataType::rdString ? 1 : 0);
  return static_cast<int>(std::min<std::size_t>(size, 0x7FFFFFFF));
}

std::string TRegistry::ReadString(const std::string &name) {
  RegValue value;
  // A missing string gives "" without throwing, unlike ReadInteger and ReadFloat.
  if (!hasKey_ || !impl_->LoadValue(rootKey_, currentPath_, name, value)) return std::string();
  if (DataTypeOf(value.type) != TRegDataType::rdString) ThrowInvalidType(name);
  return value.data;
}

void TRegistry::WriteString(const std::string &name, const std::string &value) {
  if (!hasKey_ || readOnly_ || !impl_->StoreValue(rootKey_, currentPath_, name, kRegSz, value))
    ThrowSetFailed(name);
}

std::int32_t TRegistry::ReadInteger(const std::string &name) {
  RegValue value;
  if (!hasKey_ || !impl_->LoadValue(rootKey_, currentPath_, name, value)) ThrowGetFailed(name);
  // A DWORD must be exactly 4 bytes; any other length counts as the wrong type.
  if (DataTypeOf(value.type) != TRegDataType::rdInteger || value.data.size() != 4)
    ThrowInvalidType(name);
  // Through uint32_t, so the bytes FF FF FF FF give -1.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(DecodeUInt(value.data)));
}

void TRegistry::WriteInteger(const std::string &name, std::int32_t value) {
  // Negative values are stored as their two's-complement bytes, which ReadInteger turns back into
  // the same number.
  const std::string data = EncodeUInt(static_cast<std::uint32_t>(value), 4);
  if (!hasKey_ || readOnly_ || !impl_->StoreValue(rootKey_, currentPath_, name, kRegDword, data))
    ThrowSetFailed(name);
}

bool TRegistry::ReadBool(const std::string &name) {
  // Any nonzero integer reads as true.
  return ReadInteger(name) != 0;
}

void TRegistry::WriteBool(const std::string &name, bool value) {
  WriteInteger(name, value ? 1 : 0);
}

double TRegistry::ReadFloat(const std::string &name) {
  RegValue value;
  if (!hasKey_ || !impl_->LoadValue(rootKey_, currentPath_, name, value)) ThrowGetFailed(name);
  // Only 8-byte binary data reinterprets as a double.
  if (DataTypeOf(value.type) != TRegDataType::rdBinary || value.data.size() != sizeof(double))
    ThrowInvalidType(name);
  const std::uint64_t bits = DecodeUInt(value.data);
  double result;
  std::memcpy(&result, &bits, sizeof result);
  return result;
}

void TRegistry::WriteFloat(const std::string &name, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  WriteBinaryData(name, EncodeUInt(bits, 8));
}

double TRegistry::ReadDateTime(const std::string &name) {
  // A date-time is its double, stored as binary.
  return ReadFloat(name);
}

void TRegistry::WriteDateTime(const std::string &name, double value) {
  WriteFloat(name, value);
}

std::string TRegistry::ReadBinaryData(const std::string &name) {
  RegValue value;
  if (!hasKey_ || !impl_->LoadValue(rootKey_, currentPath_, name, value)) return std::string();
  const TRegDataType type = DataTypeOf(value.type);
  // Binary and unknown types come back raw; strings and DWORDs throw.
  if (type != TRegDataType::rdBinary && type != TRegDataType::rdUnknown) ThrowInvalidType(name);
  return value.data;
}

void TRegistry::WriteBinaryData(const std::string &name, const std::string &bytes) {
  if (!hasKey_ || readOnly_ || !impl_->StoreValue(rootKey_, currentPath_, name, kRegBinary, bytes))
    ThrowSetFailed(name);
}

std::string RegistryStorePath(HKEY root) {
  // "" for an unsupported root, or for the user hive when no config folder is known.
  return HiveCode(root) < 0 ? std::string() : DatabasePath(root);
}
