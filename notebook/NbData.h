// Notebook records and data files: the entry, the photo entry, the folder, the
// data list with its password and id generator, and the text format.
#pragma once

#include "foundation/QVTypes.h"
#include "notebook/NbContent.h"
#include "notebook/NbCrypt.h"
#include "notebook/NbRecordReader.h"
#include "skin/QVItemObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TNbData;

// Merge modes of PutEntry and the readers: what happens when the id exists.
inline constexpr int nbmKeep = 0;     // the existing entry stays as it is
inline constexpr int nbmReplace = 1;  // the existing entry takes the new values
inline constexpr int nbmRenumber = 2; // the new entry is added under a fresh id

// One entry: a diary day, a note, an address, a help topic, or the entry that
// stands for a folder. The id is kept behind a setter so the owning folder's
// id index stays true. The entry lists show it through TQVItemObject.
class TNbObject : public TQVItemObject {
public:
  TNbObject() = default;
  virtual ~TNbObject();
  TNbObject(const TNbObject &) = delete;
  TNbObject &operator=(const TNbObject &) = delete;

  const std::string &Id() const { return id_; }
  void SetId(std::string id);

  std::string Title;
  TNbContent Content;      // RTF; for a folder entry the parent path
  TColor Color = 0;        // of the first character when stored
  TColor DisplayColor = 0; // computed for the list, never stored
  bool IsFolder = false;

  virtual void SetValues(std::string id, std::string title, bool isFolder, TColor color,
                         TNbContent content);
  // headerLine is one record's first line; contentLines its other lines, each
  // followed by CR LF (a slice of a loaded file is kept as it is, not copied).
  virtual void ReadFromText(std::string_view headerLine, TNbContent contentLines);
  // Appends the record: header line, CR LF, the trimmed content, CR LF.
  virtual void WriteToText(std::string &out) const;
  // The list-box text for a title format ("i", "t", "dt", "ddt", anything else).
  virtual std::string GetCaption(std::string_view format) const;
  // An empty entry of the same class, for the readers and the renumbering.
  virtual std::unique_ptr<TNbObject> NewLike() const;
  // The bytes WriteToText would append, to size the save buffer.
  virtual std::size_t TextSizeHint() const;

  std::string ItemId() const override { return id_; }
  TColor ItemColor() const override { return DisplayColor; }
  bool ItemIsFolder() const override { return IsFolder; }

protected:
  void ReadHeader(std::string_view headerLine);
  void WriteHeader(std::string &out) const;

private:
  friend class TNbData;
  std::string id_;
  TNbData *owner_ = nullptr;
};

// A photo: the entry plus its picture file and thumbnail position.
class TNbThnObject : public TNbObject {
public:
  std::string ImageFile;
  bool Local = false;  // ImageFile is relative to the data folder
  int ThumbIndex = -1; // position in the module's thumbnail list

  void ReadFromText(std::string_view headerLine, TNbContent contentLines) override;
  void WriteToText(std::string &out) const override;
  std::string GetCaption(std::string_view format) const override;
  std::unique_ptr<TNbObject> NewLike() const override;
  std::size_t TextSizeHint() const override;
  int ItemThumbnail() const override { return ThumbIndex; }
};

// A folder: an owning list of entries, its folder entry and its place in the
// tree. Every change of the list marks it modified.
class TNbData {
public:
  explicit TNbData(bool photo = false);
  ~TNbData();
  TNbData(const TNbData &) = delete;
  TNbData &operator=(const TNbData &) = delete;

  bool Modified = false;
  bool Open = false;
  bool Loaded = true;
  std::string FileName;
  TNbData *Parent = nullptr;
  std::vector<TNbData *> Children; // not owned

  TNbObject &FolderEntry() { return *folderEntry_; }
  const TNbObject &FolderEntry() const { return *folderEntry_; }

  int Count() const { return static_cast<int>(items_.size()); }
  TNbObject *Items(int index) const; // nullptr outside 0..Count-1
  int IndexOf(const TNbObject *entry) const;

  TNbObject *Add(std::unique_ptr<TNbObject> entry);
  void Delete(int index);                        // frees the entry
  std::unique_ptr<TNbObject> Extract(int index); // hands the entry over
  void Clear();                                  // modified only if it held entries

  // The first entry with the id (case matters) and its index, or nullptr and -1.
  TNbObject *FindFirst(const std::string &id, int &index);
  // The largest id read as a decimal number (others count 0).
  long long MaxNumericId();
  std::unique_ptr<TNbObject> NewEntry() const;

private:
  friend class TNbObject;
  friend class TNbDataList;
  void IdChanged() { indexValid_ = false; }
  // Sizes the index for count entries, so adding them needs no regrowth.
  void ReserveIndex(std::size_t count);
  // Starts loading the index slot where id would be, so that a FindFirst for
  // it a little later need not wait for memory.
  void PrefetchId(std::string_view id) const;
  void RebuildIndex();

  bool photo_;
  std::unique_ptr<TNbObject> folderEntry_;
  std::vector<std::unique_ptr<TNbObject>> items_;
  // id -> index of its first entry (open addressing over the entries' own
  // ids, so nothing is copied), and the largest numeric id; rebuilt after
  // anything but an append.
  struct TSlot {
    std::uint32_t Hash = 0; // low bits of the id's hash
    int Index = -1;         // -1: empty
  };
  void IndexInsert(int index);
  void Rehash(std::size_t size); // size: a power of two
  std::vector<TSlot> slots_;
  std::size_t slotsUsed_ = 0;
  long long maxNumeric_ = 0;
  bool indexValid_ = true;
};

// Markers that the records' header lines share with the folder headers.
inline constexpr std::string_view kNbTitleMarker = "<!--*NBT*";
inline constexpr std::string_view kNbColorMarker = "<!--*NBC*";
inline constexpr std::string_view kNbEndMarker = "*-->";

// The value of a header marker: the text from marker (found in any letter case;
// marker itself in upper case) to the next "*-->" after it, case kept; empty
// when either is missing. The first occurrence counts.
std::string_view NbMarkerValue(std::string_view headerLine, std::string_view marker);
// A flag as headers write it ("true"/"false"): empty is false, a first letter
// T/t true, F/f false, else a decimal number that is not 0.
bool NbReadFlag(std::string_view text);
// Content as a record writes it: the characters up to the space removed at
// both ends.
std::string_view NbTrimmedContent(std::string_view content);

// Handler of a failed save: true to try again, false to give up.
using TNbSaveErrorHandler = std::function<bool(const std::string &fileName)>;

// The folders of one module with the password and the id generator. There is
// always at least one folder.
class TNbDataList {
public:
  explicit TNbDataList(bool photo = false);
  ~TNbDataList();
  TNbDataList(const TNbDataList &) = delete;
  TNbDataList &operator=(const TNbDataList &) = delete;

  bool Photo() const { return photo_; }
  std::string Password; // empty: files are plain
  // How files are written while Password is set. Reading tells plain, legacy
  // and strong files apart by themselves, so older files keep loading.
  TNbCipher Cipher = TNbCipher::Legacy;
  // Returns a new id; empty means NextNumericId.
  std::function<std::string()> IdGenerator;
  // Asked after a save failed; empty means AskRetrySave ("Cannot save %s.").
  TNbSaveErrorHandler OnSaveError;

  int Count() const { return static_cast<int>(folders_.size()); }
  TNbData &Folders(int index) const; // std::out_of_range outside 0..Count-1
  TNbData &AddFolder();
  // Removes folders so only folder 0 is left, emptied.
  void Reset();
  // Frees the folder at index, unlinked from its parent's children; its own
  // children become top-level. Deleting the only folder leaves a new empty
  // folder in its place, so the list is never empty.
  void DeleteFolder(int index);

  TNbObject *FindEntry(const std::string &id, int &folderIndex, int &entryIndex);
  TNbObject *FindEntryById(const std::string &id);
  bool LocateEntry(const TNbObject *entry, int &folderIndex, int &entryIndex) const;
  int IndexOfFolderEntry(const TNbObject *folderEntry) const;
  std::string NextNumericId();
  std::string NewId(); // through IdGenerator

  TNbObject *PutEntry(const std::string &id, const std::string &title, int mergeMode,
                      int folderIndex, TColor color, const std::string &content);
  TNbObject *AddEntryFromText(std::string_view headerLine, std::string_view contentLines,
                              int mergeMode, int folderIndex);
  void ReadEntries(const std::vector<std::string> &lines, int folderIndex, int mergeMode);
  // ReadEntries over a whole text whose lines end in CR, LF or CR LF.
  void ReadEntriesFromText(std::string_view text, int folderIndex, int mergeMode);

  // Missing files load as empty folders. ENbDataCrypt for a wrong password:
  // the loaded folder is then empty and not modified (so nothing saves over
  // the file), a merged folder keeps what it had.
  void LoadFolder(const std::string &path, int folderIndex);
  void MergeFile(const std::string &path, int folderIndex, int mergeMode);
  void LoadFolderFromLines(const std::vector<std::string> &lines, int folderIndex);
  // LoadFolder over bytes already read from a file.
  void LoadFolderFromBytes(std::string bytes, int folderIndex);

  // The file text of a folder without the entries whose ids are in idsToSkip.
  std::string FolderText(int folderIndex, const std::vector<std::string> &idsToSkip) const;
  // Writes the folder through a temporary file and a rename. On failure asks
  // OnSaveError; returns false when it gave up, and the folder stays modified.
  bool SaveFolder(const std::string &path, const std::vector<std::string> &idsToSkip,
                  int folderIndex);

  // The cipher under this list's password.
  std::string Encrypt(std::string text) const {
    return NbEncipher(std::move(text), Password, Cipher);
  }
  std::string Decrypt(std::string bytes) const { return NbDecipher(std::move(bytes), Password); }

private:
  // Reads a file (or, when bytes is set, those bytes) into a folder.
  void ReadFile(const std::string &path, std::string *bytes, int folderIndex, int mergeMode);
  // Adds an entry just read from headerLine, or merges it with the entry that
  // has its id.
  TNbObject *AddParsed(std::unique_ptr<TNbObject> entry, std::string_view headerLine, int mergeMode,
                       TNbData &folder);

  bool photo_;
  std::vector<std::unique_ptr<TNbData>> folders_;
};
