// The folder notebook's files: headers, field files, loading a directory,
// filling and saving folders, new, rename, move and delete, on real folders.
#include "notebook/NbFolders.h"

#include "foundation/QVColors.h"
#include "foundation/QVFiles.h"
#include "foundation/QVLimits.h"
#include "foundation/QVRes.h"
#include "foundation/QVStream.h"
#include "notebook/NbCrypt.h"
#include "notebook/NbData.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Record builds one entry as the data files hold it: id and title markers, a fixed clBlack colour
// marker and CRLF, then the body and CRLF. Concatenating calls gives a file of several entries, as
// Record("1","a","x") + Record("2","b","y") does.
std::string Record(const std::string &id, const std::string &title, const std::string &body) {
  return "<!--*NB*" + id + "*--><!--*NBT*" + title + "*--><!--*NBC*clBlack*-->\r\n" + body + "\r\n";
}

std::string Hdr(const std::string &parent, const std::string &title,
                const std::string &color = "clBlack", const std::string &open = "false") {
  return "<!--*NBP*" + parent + "*--><!--*NBT*" + title + "*--><!--*NBC*" + color +
         "*--><!--*NBO*" + open + "*-->";
}

// The folders as a tree: titles, children in braces, top level in folder order.
std::string Tree(const TNbDataList &list) {
  // node is a std::function rather than a plain lambda so that it can call itself. It captures
  // itself by reference, and is only called once it is fully built. Example: Home, holding Family,
  // which holds Kids, gives "Home{Family{Kids}}".
  std::function<std::string(const TNbData &)> node = [&](const TNbData &folder) {
    std::string out = folder.FolderEntry().Title;
    if (folder.Children.empty()) return out;
    out += "{";
    for (std::size_t i = 0; i < folder.Children.size(); ++i)
      out += (i ? " " : "") + node(*folder.Children[i]);
    return out + "}";
  };
  std::string out;
  for (int i = 0; i < list.Count(); ++i) {
    // Only folders without a Parent start a branch here; children are printed through node. Each
    // folder therefore appears exactly once, under its parent.
    if (list.Folders(i).Parent) continue;
    out += (out.empty() ? "" : " ") + node(list.Folders(i));
  }
  return out;
}

// "title=file" per folder in folder order; "-" for a folder without a file.
std::string Folders(const TNbDataList &list) {
  std::string out;
  for (int i = 0; i < list.Count(); ++i) {
    const TNbData &f = list.Folders(i);
    // Only the file's last name is shown, so expectations do not depend on the temporary
    // directory. An empty FileName, as the default entries' folder has, shows as "-".
    const std::string file = f.FileName.empty() ? "-" : fs::path(f.FileName).filename().string();
    out += (i ? " " : "") + f.FolderEntry().Title + "=" + file;
  }
  return out;
}

// The folder's parent paths in folder order, TAB shown as ">".
std::string ParentPaths(const TNbDataList &list) {
  std::string out;
  for (int i = 0; i < list.Count(); ++i) {
    // A folder entry's Content holds its parent path, with the parts joined by TAB. The replace
    // prints "A\tB" as "A>B" so that the expected strings stay readable.
    std::string path(list.Folders(i).FolderEntry().Content.View());
    std::replace(path.begin(), path.end(), '\t', '>');
    out += (i ? " " : "") + list.Folders(i).FolderEntry().Title + ":" + path;
  }
  return out;
}

// The names in a directory, sorted, space-separated.
std::string Listing(const std::string &dir) {
  std::vector<std::string> names;
  // directory_iterator gives no fixed order, hence the sort. std::sort compares bytes, so
  // upper-case names come first, as in "Default.HDR Default.dat ... b.DAT".
  for (const auto &e : fs::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto &n : names)
    out += (out.empty() ? "" : " ") + n;
  return out;
}

// Lists a folder's entries as "id:title" in item order; the filling and moving tests compare
// against this form.
std::string Ids(const TNbData &folder) {
  std::string out;
  for (int i = 0; i < folder.Count(); ++i)
    out += (i ? " " : "") + folder.Items(i)->Id() + ":" + folder.Items(i)->Title;
  return out;
}

// lstat reports a symbolic link's own inode rather than its target's, and 0 stands for a failed
// call. Comparing inodes tells a file written anew from one left alone, even when the bytes are
// the same: after a forced save Default.dat is expected to have a new inode.
ino_t Inode(const std::string &path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Sets or clears the immutable flag, as chattr does: then not even root may
// rename or delete the file. False where the file system does not allow it
// or the process may not (it needs CAP_LINUX_IMMUTABLE), with errno set.
bool SetImmutable(const std::string &path, bool on) {
  // Only a descriptor is needed for the two ioctl calls, so read-only access is enough; O_NONBLOCK
  // keeps open from waiting on a special file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  // The current flags are read first and only FS_IMMUTABLE_FL is changed, so any other attribute
  // bits of the file are written back as they were.
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  // close may change errno. It is saved and restored, so the caller's strerror(errno) still
  // describes the ioctl failure.
  const int error = errno;
  ::close(fd);
  errno = error;
  return ok;
}

// Clears the flag again, so that the temporary folder can be removed.
class Immutable {
public:
  // path_ is declared before set_, so it is initialised first; SetImmutable therefore gets the
  // moved-in path_, not the moved-from parameter.
  explicit Immutable(std::string path) : path_(std::move(path)), set_(SetImmutable(path_, true)) {
    if (!set_)
      problem_ = "cannot set the immutable flag of " + path_ + " (root on a file system " +
                 "that keeps it, such as ext4 or tmpfs, can): " + std::strerror(errno);
  }
  // Clearing in the destructor also runs when an ASSERT leaves the test early, so the temporary
  // directory can still delete the file.
  ~Immutable() {
    if (set_) SetImmutable(path_, false);
  }
  bool Set() const { return set_; }
  const std::string &Problem() const { return problem_; }
  // Lets a test lift the lock part-way through and then check a retry. set_ stays true if clearing
  // fails, so the destructor tries once more.
  void Clear() {
    if (set_) set_ = !SetImmutable(path_, false);
  }

private:
  // The file whose immutable flag this object manages.
  std::string path_;
  // True while this object holds the flag set; the destructor and Clear act only then.
  bool set_;
  // The reason setting the flag failed, with the errno text; it stays empty when the flag was set.
  std::string problem_;
};

class NbFolderStoreTest : public ::testing::Test {
protected:
  // Returns what LoadFromDirectory returns: the ids of the default entries, and an empty list when
  // defaults is null.
  std::vector<std::string> Load(const std::vector<std::string> *defaults = nullptr) {
    return store.LoadFromDirectory(dir.Path(), defaults);
  }
  // name.dat with data and name.HDR with the parent path and title.
  void Folder(const std::string &name, const std::string &parent, const std::string &title,
              const std::string &data = "") {
    // Both files of one folder share the base name: the .dat holds the entries, and the .HDR holds
    // the parent path and title that loading reads.
    dir.Write(name + ".dat", data);
    dir.Write(name + ".HDR", Hdr(parent, title));
  }
  TempDir dir;
  TNbDataList list;
  // The store works on list by reference. It is declared after list, so it binds to an object that
  // is already constructed; dir is newly made for each test.
  TNbFolderStore store{list};
};

// ---------------------------------------------------------------- headers

TEST(NbFolderHeader, WrittenAsOneLineWithoutLineEnd) {
  // The expected strings show how colours are written. A colour with a name is written as that
  // name (clTeal); any other is written as '$' followed by eight hex digits. Open is written as
  // true or false, and an empty parent path still writes an empty NBP marker.
  TNbData folder;
  folder.FolderEntry().Title = "Cards";
  folder.FolderEntry().Content = std::string("Home\tFamily");
  folder.FolderEntry().Color = 0x808000;
  folder.Open = true;
  EXPECT_EQ(NbFolderHeaderText(folder),
            "<!--*NBP*Home\tFamily*--><!--*NBT*Cards*--><!--*NBC*clTeal*--><!--*NBO*true*-->");
  folder.Open = false;
  folder.FolderEntry().Color = 0x00123456;
  folder.FolderEntry().Content = std::string();
  EXPECT_EQ(NbFolderHeaderText(folder),
            "<!--*NBP**--><!--*NBT*Cards*--><!--*NBC*$00123456*--><!--*NBO*false*-->");
}

TEST(NbFolderHeader, WhatIsWrittenReadsBack) {
  TNbData folder;
  folder.FolderEntry().Title = "Lower Case1";
  // The parent path contains a marker end and another folder's title marker. Reading back must
  // still give the same Content and the real title, so the reader cannot simply take the first
  // marker text it finds.
  folder.FolderEntry().Content = std::string("Nowhere\tDeeper*-*-><!--*NBT*Lower Case");
  folder.FolderEntry().Color = 0x0000FF;
  folder.Open = true;
  TNbData back;
  NbReadFolderHeader(NbFolderHeaderText(folder), back);
  EXPECT_EQ(back.FolderEntry().Title, "Lower Case1");
  EXPECT_EQ(back.FolderEntry().Content, folder.FolderEntry().Content);
  EXPECT_EQ(back.FolderEntry().Color, 0x0000FFu);
  EXPECT_TRUE(back.Open);
}

TEST(NbFolderHeader, Read) {
  // The rows show that markers and colour names match in any case and in any order. A missing
  // colour, or one the reader does not understand, reads as 0. Open is true for "true" in any case
  // and for "1", and false otherwise. A marker with no end reads as empty.
  struct Case {
    const char *name;
    std::string header;
    std::string parent, title;
    TColor color;
    bool open;
  } cases[] = {
      {"written_form", Hdr("A\tB", "C", "clRed", "true"), "A\tB", "C", 0x0000FF, true},
      {"markers_in_any_case", "<!--*nbp*P*--><!--*Nbt*T*--><!--*nbC*clblue*--><!--*nbo*TRUE*-->",
       "P", "T", 0xFF0000, true},
      {"any_order", "<!--*NBO*1*--><!--*NBT*T*--><!--*NBP*P*-->", "P", "T", 0, true},
      {"open_as_zero", Hdr("", "T", "clBlack", "0"), "", "T", 0, false},
      {"open_as_other_word", Hdr("", "T", "clBlack", "yes"), "", "T", 0, false},
      {"bad_colour_is_black", Hdr("", "T", "teal-ish"), "", "T", 0, false},
      {"title_ending_in_star", Hdr("", "Star*"), "", "Star*", 0, false},
      {"missing_markers", "<!--*NBT*Only*-->", "", "Only", 0, false},
      {"not_a_header", "hello", "", "", 0, false},
      {"with_a_line_end", Hdr("", "T", "clWhite") + "\r\n", "", "T", 0xFFFFFF, false},
      // Found by fuzzing: a value holding another marker's text hid the real
      // marker behind it, so the title read back was the one in the path.
      {"title_marker_inside_the_parent_path", Hdr("A<!--*NBT*Inner", "Outer", "clRed", "true"),
       "A<!--*NBT*Inner", "Outer", 0x0000FF, true},
      {"colour_marker_inside_the_title", Hdr("", "x<!--*nbc*clRed", "clBlue"), "",
       "x<!--*nbc*clRed", 0xFF0000, false},
      {"marker_without_an_end", "<!--*NBT*T*--><!--*NBP*cut", "", "T", 0, false},
      // Found by fuzzing: TAB joins a parent path, so a title holding one
      // gave two folders the same full path.
      {"tab_in_the_title_becomes_a_blank", Hdr("P", "a\tb"), "P", "a b", 0, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TNbData folder;
    // Open starts as the opposite of the expected value, so every case proves that the reader sets
    // Open rather than leaving it unchanged.
    folder.Open = !c.open;
    NbReadFolderHeader(c.header, folder);
    EXPECT_EQ(folder.FolderEntry().Content, c.parent);
    EXPECT_EQ(folder.FolderEntry().Title, c.title);
    EXPECT_EQ(folder.FolderEntry().Color, c.color);
    EXPECT_EQ(folder.FolderEntry().DisplayColor, c.color);
    EXPECT_EQ(folder.Open, c.open);
    // Reading a header always marks the entry as a folder, even for "hello", which has no marker
    // at all.
    EXPECT_TRUE(folder.FolderEntry().IsFolder);
  }
}

// ---------------------------------------------------------------- fields

TEST(NbFieldFile, Read) {
  TempDir dir;
  // Each case writes its bytes to a file named after the case. One byte over kQVMaxFieldFileSize,
  // or one line over kQVMaxFieldCount, gives no fields at all rather than a truncated list.
  struct Case {
    const char *name;
    std::string bytes; // empty name: no file at all
    std::vector<std::string> fields;
  } cases[] = {
      {"crlf_lines", "Name\r\nPhone\r\nMail\r\n", {"Name", "Phone", "Mail"}},
      {"lf_and_cr_lines", "Name\nPhone\rMail", {"Name", "Phone", "Mail"}},
      {"empty_line_is_a_field", "Name\r\n\r\nMail\r\n", {"Name", "", "Mail"}},
      {"empty_file", "", {}},
      {"just_too_large", std::string(kQVMaxFieldFileSize + 1, 'x'), {}},
      {"too_many_names", std::string(kQVMaxFieldCount + 1, '\n'), {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // dir.Write returns the path it wrote, so the file is created and read in one expression.
    EXPECT_EQ(NbReadFieldFile(dir.Write(std::string(c.name) + ".FLD", c.bytes)), c.fields);
  }
  // A missing file, and a directory with a field file's name, both read as an empty list instead
  // of raising.
  EXPECT_EQ(NbReadFieldFile(dir.File("missing.FLD")), TNbFields{});
  fs::create_directory(dir.File("folder.FLD"));
  EXPECT_EQ(NbReadFieldFile(dir.File("folder.FLD")), TNbFields{});
  // kQVMaxFieldCount newlines make exactly that many empty lines, each of them a field. The limit
  // itself is therefore allowed, and only one line more (too_many_names) is refused.
  const std::string most(kQVMaxFieldCount, '\n');
  EXPECT_EQ(NbReadFieldFile(dir.Write("most.FLD", most)).size(), kQVMaxFieldCount);
}

TEST(NbFields, SplitLines) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char *name;
    std::string text;
    std::size_t count;
    Lines values, rest;
  } cases[] = {
      {"fewer_lines_than_fields", "Ann\r\n", 3, {"Ann", "", ""}, {}},
      {"no_text", "", 2, {"", ""}, {}},
      {"exactly_the_fields", "Ann\r\n555\r\n", 2, {"Ann", "555"}, {}},
      {"rest_is_the_appendix",
       "Ann\r\n555\r\nMet at work\r\n\r\nlast",
       2,
       {"Ann", "555"},
       {"Met at work", "", "last"}},
      {"no_fields", "a\nb", 0, {}, {"a", "b"}},
      {"empty_field_lines_kept", "\r\n\r\nx", 2, {"", ""}, {"x"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // NbTextLines splits the text at CRLF, LF or a lone CR. NbSplitFields takes the first count
    // lines as values, pads with empty strings when there are fewer lines, and returns the
    // remaining lines as Rest. Example: the rest_is_the_appendix text with count 2 gives Ann and
    // 555, then "Met at work", "" and "last".
    const TNbFieldSplit split = NbSplitFields(NbTextLines(c.text), c.count);
    EXPECT_EQ(split.Values, c.values);
    EXPECT_EQ(split.Rest, c.rest);
  }
  // A final line end closes the last line without starting an empty one, and CRLF counts as a
  // single break. So "a\r\n\r\nb\rc\n" has four lines, and "\r\n" alone has one empty line.
  EXPECT_EQ(NbTextLines("a\r\n\r\nb\rc\n"), (Lines{"a", "", "b", "c"}));
  EXPECT_EQ(NbTextLines("\r\n"), Lines{""});
}

TEST(NbFields, JoinPutsOneValuePerLineBeforeTheAppendix) {
  // Each value is followed by CRLF, and the appendix comes last with no line end. Line breaks
  // inside a value become blanks, two for CRLF and one for LF, so each value stays on its own line
  // and the field positions hold.
  EXPECT_EQ(NbJoinFields({"Ann", "", "555"}, "Met at work"), "Ann\r\n\r\n555\r\nMet at work");
  EXPECT_EQ(NbJoinFields({"two\r\nlines", "a\nb"}, ""), "two  lines\r\na b\r\n");
  EXPECT_EQ(NbJoinFields({}, "only"), "only");
  // Split after join gives the values back.
  const auto split = NbSplitFields(NbTextLines(NbJoinFields({"Ann", "", "555"}, "x\r\ny")), 3);
  EXPECT_EQ(split.Values, (std::vector<std::string>{"Ann", "", "555"}));
  EXPECT_EQ(split.Rest, (std::vector<std::string>{"x", "y"}));
}

// ---------------------------------------------------------------- loading

TEST_F(NbFolderStoreTest, EmptyDirectoryGivesOneDefaultFolder) {
  // An empty directory loads with no default-entry ids and a single Default folder, whose file
  // name lies in the directory. The folder is neither loaded nor modified, so nothing about it
  // changes until a save.
  EXPECT_TRUE(Load().empty());
  EXPECT_EQ(Folders(list), "Default=Default.dat");
  EXPECT_EQ(list.Folders(0).FileName, dir.File("Default.dat"));
  EXPECT_FALSE(list.Folders(0).Loaded);
  EXPECT_FALSE(list.Folders(0).Modified);
  EXPECT_EQ(store.DataDir(), dir.Path());
}

TEST_F(NbFolderStoreTest, MissingDirectoryIsCreatedWithItsParents) {
  const std::string deep = dir.File("a/b/notes"); // no trailing "/": one is added
  // The intermediate directories a and b are created as well.
  store.LoadFromDirectory(deep, nullptr);
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_EQ(store.DataDir(), deep + "/");
  EXPECT_EQ(Folders(list), "Default=Default.dat");
  EXPECT_EQ(list.Folders(0).FileName, deep + "/Default.dat");
}

TEST_F(NbFolderStoreTest, DirectoryThatCannotBeCreatedRaises) {
  dir.Write("file", "x");
  // A regular file named "file" blocks the path file/sub, so the directory cannot be made; the
  // store raises EQVFileError rather than carrying on without a directory.
  EXPECT_THROW(store.LoadFromDirectory(dir.File("file/sub"), nullptr), EQVFileError);
}

TEST_F(NbFolderStoreTest, DataFilesInTheirOrderWithTheirHeaders) {
  // Extensions match in any case (.dat, .DAT, .hdr, .Hdr). Only names ending in .dat count as data
  // files, and a directory with such a name is skipped. The Default file, here default.DAT,
  // becomes folder 0 ahead of A.DAT.
  dir.Write("b.dat", Record("1", "b1", "x"));
  dir.Write("A.DAT", "");
  dir.Write("default.DAT", "");
  dir.Write("c.txt", "not a folder");
  dir.Write("c.dat.bak", "not a folder");
  fs::create_directory(dir.File("d.dat")); // a directory is no data file
  dir.Write("b.hdr", Hdr("", "Bee", "clRed", "true"));
  dir.Write("A.HDR", Hdr("", "", "clBlue"));           // an empty title: the file name
  dir.Write("default.Hdr", Hdr("", "Home", "clLime")); // folder 0 takes a header too
  Load();
  EXPECT_EQ(Folders(list), "Home=default.DAT A=A.DAT Bee=b.dat");
  EXPECT_EQ(list.Folders(0).FolderEntry().Color, 0x00FF00u);
  EXPECT_EQ(list.Folders(1).FolderEntry().Color, 0xFF0000u);
  EXPECT_TRUE(list.Folders(2).Open);
  EXPECT_FALSE(list.Folders(1).Open);
  for (int i = 0; i < list.Count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(list.Folders(i).Loaded);
    EXPECT_FALSE(list.Folders(i).Modified);
    EXPECT_EQ(list.Folders(i).Count(), 0); // nothing read before a folder opens
    EXPECT_TRUE(list.Folders(i).FolderEntry().IsFolder);
  }
}

TEST_F(NbFolderStoreTest, FolderZeroWithoutHeaderKeepsDefault) {
  // Without a Default file, the first data file becomes folder 0. Without a header it keeps the
  // title Default rather than its file name, while Zoo takes its file's name.
  dir.Write("Work.dat", "");
  dir.Write("Zoo.dat", "");
  Load();
  EXPECT_EQ(Folders(list), "Default=Work.dat Zoo=Zoo.dat");
}

TEST_F(NbFolderStoreTest, UnreadableHeaderCountsAsMissing) {
  dir.Write("Default.dat", "");
  dir.Write("Big.dat", "");
  // The title alone is kQVMaxFolderHeaderSize characters, so with the markers the header is over
  // the limit. A directory named Default.HDR cannot be read either. Both folders load with the
  // titles they would have without a header.
  dir.Write("Big.HDR", Hdr("", std::string(kQVMaxFolderHeaderSize, 'x')));
  fs::create_directory(dir.File("Default.HDR"));
  Load();
  EXPECT_EQ(Folders(list), "Default=Default.dat Big=Big.dat");
}

TEST_F(NbFolderStoreTest, SameTitleInTwoHeadersMovesTheSecondFoldersFilesAtTheNextSave) {
  dir.Write("Default.dat", "");
  // Work2's header also says Work, so at load the later folder is titled Work1 in memory, while
  // its files keep the Work2 base name until a save renames them.
  Folder("Work", "", "Work", Record("1", "one", "a"));
  dir.Write("Work2.dat", Record("2", "two", "b"));
  dir.Write("Work2.HDR", Hdr("", "Work", "clRed"));
  dir.Write("Work2.FLD", "Name\r\nPhone\r\n");
  Load();
  EXPECT_EQ(Folders(list), "Default=Default.dat Work=Work.dat Work1=Work2.dat");
  // The field list read from Work2.FLD is kept by folder index.
  EXPECT_EQ(store.Fields(2), (TNbFields{"Name", "Phone"}));

  // The first argument is the force flag, and the second lists default-entry ids not to write. The
  // save renames all of the duplicate folder's files, data, fields and header, to match its title,
  // with the data file named .DAT.
  ASSERT_TRUE(store.SaveToDirectory(false, {}));
  EXPECT_EQ(Folders(list), "Default=Default.dat Work=Work.dat Work1=Work1.DAT");
  EXPECT_EQ(Listing(dir.Path()),
            "Default.HDR Default.dat Work.HDR Work.dat Work1.DAT Work1.FLD Work1.HDR");
  EXPECT_EQ(dir.Read("Work1.DAT"), Record("2", "two", "b")); // moved, not rewritten
  EXPECT_EQ(dir.Read("Work1.FLD"), "Name\r\nPhone\r\n");
  // The header now carries the unique title, so a fresh load reads Work1 directly, with no
  // renaming needed.
  EXPECT_EQ(dir.Read("Work1.HDR"), Hdr("", "Work1", "clRed"));

  // Read back, nothing moves any more.
  TNbDataList again;
  // A second list and store read the directory anew, which checks what is on disk rather than what
  // is in memory.
  TNbFolderStore back(again);
  back.LoadFromDirectory(dir.Path(), nullptr);
  EXPECT_EQ(Folders(again), "Default=Default.dat Work=Work.dat Work1=Work1.DAT");
  EXPECT_EQ(back.Fields(2), (TNbFields{"Name", "Phone"}));
}

TEST_F(NbFolderStoreTest, FoldersWithoutTitleAreNamedAfterTheirFileMadeUnique) {
  dir.Write("Default.dat", "");
  // Ideas.dat's header takes the title Plans. Plans.dat, which has no header, then finds its
  // file-name title in use and gets the suffix 1.
  Folder("Ideas", "", "Plans");
  dir.Write("Plans.dat", ""); // no header: its name, but "Plans" is taken
  Load();
  EXPECT_EQ(Folders(list), "Default=Default.dat Plans=Ideas.dat Plans1=Plans.dat");
}

TEST_F(NbFolderStoreTest, HierarchyFromParentPaths) {
  // A parent path is the chain of titles from the top, joined by TAB. A folder is placed under
  // another only when its path equals that folder's full path. Kids, from a.dat, ends up under
  // Family even though a.dat loads before b.dat and c.dat.
  dir.Write("Default.dat", "");
  Folder("a", "Home\tFamily", "Kids");
  Folder("b", "", "Home");
  Folder("c", "Home", "Family");
  Folder("d", "Nowhere", "Lost"); // names no folder: stays top level
  Folder("e", "Family", "Half");  // not the full path of Family
  Load();
  EXPECT_EQ(Tree(list), "Default Home{Family{Kids}} Lost Half");
  // FullPath joins the parent path and the folder's own title with TAB; index 1 is Kids, from
  // a.dat.
  EXPECT_EQ(store.FullPath(1), "Home\tFamily\tKids");
  EXPECT_EQ(list.Folders(4).FolderEntry().Content, "Nowhere"); // kept as read
}

TEST_F(NbFolderStoreTest, DefaultEntriesGoIntoAFolderOfTheirOwn) {
  dir.Write("Default.dat", Record("1", "mine", "m"));
  // The first default is a header, which gives the defaults' folder its title and colour; the
  // remaining items are entries, whose ids Load returns. That folder has no file name, shown as
  // "-".
  const std::vector<std::string> defaults = {Hdr("", "Help", "clNavy"), Record("7", "About", "a"),
                                             Record("8", "Keys", "k")};
  EXPECT_EQ(Load(&defaults), (std::vector<std::string>{"7", "8"}));
  EXPECT_EQ(Folders(list), "Default=Default.dat Help=-");
  EXPECT_EQ(Ids(list.Folders(1)), "7:About 8:Keys");
  EXPECT_EQ(list.Folders(1).FolderEntry().Color, 0x800000u);

  const std::vector<std::string> withoutHeader = {Record("7", "About", "a")};
  // Without a header in the defaults, their folder has an empty title. A second load replaces the
  // folders rather than adding to them, since there are still two.
  EXPECT_EQ(Load(&withoutHeader), std::vector<std::string>{"7"});
  EXPECT_EQ(Folders(list), "Default=Default.dat =-");

  // Defaults are in memory; filling does not read them again, saving never
  // writes them, and their folder has no files.
  store.FillFolder(1);
  EXPECT_EQ(list.Folders(1).Count(), 1);
  // A forced save with id 7 listed writes only Default's header beside its existing data file; the
  // defaults' folder produces no file.
  EXPECT_TRUE(store.SaveToDirectory(true, {"7"}));
  EXPECT_EQ(Listing(dir.Path()), "Default.HDR Default.dat");
}

// ---------------------------------------------------------------- filling

TEST_F(NbFolderStoreTest, FillingReadsTheFileOnceWithFreshIdsForTakenOnes) {
  // Ids stay unique across folders. Other's "2" is already taken by Default, so it becomes 3; its
  // second "9" becomes 10. Each replacement is the next number after the highest id in use.
  dir.Write("Default.dat", Record("1", "a", "x") + Record("2", "b", "y"));
  dir.Write("Other.dat", Record("2", "c", "z") + Record("9", "d", "w") + Record("9", "e", "v"));
  Load();
  store.FillFolder(0);
  EXPECT_EQ(Ids(list.Folders(0)), "1:a 2:b");
  store.FillFolder(1);
  EXPECT_EQ(Ids(list.Folders(1)), "3:c 9:d 10:e");
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(list.Folders(i).Loaded);
    EXPECT_FALSE(list.Folders(i).Modified);
  }
  store.FillFolder(1); // loaded: not read again
  EXPECT_EQ(list.Folders(1).Count(), 3);
}

TEST_F(NbFolderStoreTest, FolderThatCannotBeReadStaysUnloadedAndItsFileUntouched) {
  // The data is enciphered with one password while the list holds another, so FillFolder raises
  // ENbDataCrypt. The folder stays unloaded and empty, and even a forced save leaves its
  // enciphered bytes as they were.
  dir.Write("Default.dat", NbEncipher(Record("1", "secret", "x"), "right"));
  const std::string before = dir.Read("Default.dat");
  list.Password = "wrong";
  Load();
  EXPECT_THROW(store.FillFolder(0), ENbDataCrypt);
  EXPECT_FALSE(list.Folders(0).Loaded);
  EXPECT_FALSE(list.Folders(0).Modified);
  EXPECT_EQ(list.Folders(0).Count(), 0);
  EXPECT_TRUE(store.SaveToDirectory(true, {}));
  EXPECT_EQ(dir.Read("Default.dat"), before);

  // With the matching password the same folder fills, so a failed fill leaves nothing in the way
  // of a later one.
  list.Password = "right";
  store.FillFolder(0);
  EXPECT_EQ(Ids(list.Folders(0)), "1:secret");
}

// ---------------------------------------------------------------- saving

TEST_F(NbFolderStoreTest, SaveWritesEveryHeaderAndOnlyLoadedChangedFolders) {
  dir.Write("Default.dat", Record("1", "a", "x"));
  dir.Write("Never.dat", Record("3", "c", "z"));
  dir.Write("Opened.dat", Record("2", "b", "y"));
  Load();
  ASSERT_EQ(Folders(list), "Default=Default.dat Never=Never.dat Opened=Opened.dat");
  const ino_t neverInode = Inode(dir.File("Never.dat"));
  const std::string neverBytes = dir.Read("Never.dat");
  list.Folders(1).Open = true; // header values change without loading
  store.FillFolder(0);
  store.FillFolder(2);
  // Both entries go into folder 2, Opened, and mark it modified. Id 5 is listed as a default at
  // save, so only entry 4 is added to the file, with its colour written by name.
  list.PutEntry("4", "new", nbmKeep, 2, 0x0000FF, "fresh");
  list.PutEntry("5", "help", nbmKeep, 2, 0, "default entry");
  const ino_t defaultInode = Inode(dir.File("Default.dat"));

  // Only Opened's data file is rewritten, since it is the one folder both loaded and modified. All
  // three headers are written, and Never's now carries its changed open state.
  ASSERT_TRUE(store.SaveToDirectory(false, {"5"}));
  EXPECT_EQ(dir.Read("Opened.dat"),
            Record("2", "b", "y") + "<!--*NB*4*--><!--*NBT*new*--><!--*NBC*clRed*-->\r\nfresh\r\n");
  EXPECT_EQ(Inode(dir.File("Default.dat")), defaultInode); // loaded, not modified
  EXPECT_EQ(Inode(dir.File("Never.dat")), neverInode);     // never opened
  EXPECT_EQ(dir.Read("Never.dat"), neverBytes);
  EXPECT_EQ(dir.Read("Default.HDR"), Hdr("", "Default"));
  EXPECT_EQ(dir.Read("Opened.HDR"), Hdr("", "Opened"));
  EXPECT_EQ(dir.Read("Never.HDR"), Hdr("", "Never", "clBlack", "true"));
  // A successful save clears Modified.
  EXPECT_FALSE(list.Folders(2).Modified);

  // Force rewrites the loaded folders only.
  ASSERT_TRUE(store.SaveToDirectory(true, {"5"}));
  // A forced save writes Default.dat anew: it has a new inode and the same bytes. Never.dat, which
  // was never loaded, keeps its inode.
  EXPECT_NE(Inode(dir.File("Default.dat")), defaultInode);
  EXPECT_EQ(dir.Read("Default.dat"), Record("1", "a", "x"));
  EXPECT_EQ(Inode(dir.File("Never.dat")), neverInode);
}

TEST_F(NbFolderStoreTest, HeaderWrittenOverAnExistingOneInAnyCase) {
  // The header is written over the existing lower-case Work.hdr instead of beside it as a second
  // file. Default, which had no header, gets Default.HDR.
  dir.Write("Default.dat", "");
  dir.Write("Work.dat", "");
  dir.Write("Work.hdr", Hdr("", "Work"));
  Load();
  list.Folders(1).FolderEntry().Color = 0xFF0000;
  ASSERT_TRUE(store.SaveToDirectory(false, {}));
  EXPECT_EQ(Listing(dir.Path()), "Default.HDR Default.dat Work.dat Work.hdr");
  EXPECT_EQ(dir.Read("Work.hdr"), Hdr("", "Work", "clBlue"));
}

TEST_F(NbFolderStoreTest, FailedHeaderWriteAsksAndCancelLeavesTheRest) {
  dir.Write("Default.dat", Record("1", "a", "x"));
  Load();
  store.FillFolder(0);
  list.PutEntry("2", "b", nbmKeep, 0, 0, "y");
  // A directory named Default.HDR cannot be replaced. OnSaveError receives the path of the file
  // that failed; returning false cancels, and SaveToDirectory returns false without undoing the
  // data write.
  fs::create_directory(dir.File("Default.HDR")); // nothing can replace a directory
  std::vector<std::string> asked;
  list.OnSaveError = [&](const std::string &file) {
    asked.push_back(file);
    return false;
  };
  EXPECT_FALSE(store.SaveToDirectory(false, {}));
  EXPECT_EQ(asked, std::vector<std::string>{dir.File("Default.HDR")});
  // The data file is still written.
  EXPECT_EQ(dir.Read("Default.dat"), Record("1", "a", "x") + Record("2", "b", "y"));

  // Retry once the cause is gone.
  list.OnSaveError = [&](const std::string &file) {
    asked.push_back(file);
    fs::remove(file);
    return true;
  };
  EXPECT_TRUE(store.SaveToDirectory(false, {}));
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(dir.Read("Default.HDR"), Hdr("", "Default"));
}

// ---------------------------------------------------------------- new folder

TEST_F(NbFolderStoreTest, NewFolderHasAUniqueTitleAndAnEmptyFileAtOnce) {
  dir.Write("Default.dat", "");
  dir.Write("new folder.dat", ""); // titled "new folder": its file name differs only in case
  Load();
  // NewFolder(-1) adds a top-level folder and returns its index, 2 after the two loaded ones. The
  // title New Folder differs in case from new folder and is accepted, but its file name would
  // clash with new folder.dat when case is ignored, so the file is New Folder1.DAT.
  const int first = store.NewFolder(-1);
  EXPECT_EQ(first, 2);
  // The new folder's parent is folder first, so its parent path is "New Folder". Its title is
  // taken and becomes New Folder1; New Folder1.DAT is in use as well, which gives New
  // Folder11.DAT.
  const int second = store.NewFolder(first);
  EXPECT_EQ(Folders(list), "Default=Default.dat new folder=new folder.dat "
                           "New Folder=New Folder1.DAT New Folder1=New Folder11.DAT");
  // The empty file exists right after NewFolder, before any save; the folder counts as loaded and
  // modified and has no fields.
  EXPECT_EQ(dir.Read("New Folder1.DAT"), "");
  EXPECT_EQ(dir.Read("New Folder11.DAT"), "");
  EXPECT_EQ(Tree(list), "Default new folder New Folder{New Folder1}");
  EXPECT_EQ(list.Folders(second).FolderEntry().Content, "New Folder");
  EXPECT_TRUE(list.Folders(second).FolderEntry().IsFolder);
  EXPECT_TRUE(list.Folders(second).Loaded);
  EXPECT_TRUE(list.Folders(second).Modified);
  EXPECT_TRUE(store.Fields(second).empty());

  // The title is the language text of the moment.
  QVRes().SetText(RSNewFolder, "Neuer Ordner");
  const int third = store.NewFolder(-1);
  QVRes().SetText(RSNewFolder, TQVLanguageResource::DefaultText(RSNewFolder));
  EXPECT_EQ(list.Folders(third).FolderEntry().Title, "Neuer Ordner");
  EXPECT_EQ(fs::path(list.Folders(third).FileName).filename(), "Neuer Ordner.DAT");

  // Saved and read back, the tree is the same.
  ASSERT_TRUE(store.SaveToDirectory(false, {}));
  TNbDataList again;
  TNbFolderStore(again).LoadFromDirectory(dir.Path(), nullptr);
  EXPECT_EQ(Tree(again), "Default Neuer Ordner new folder New Folder{New Folder1}");
}

TEST_F(NbFolderStoreTest, NewFolderWhoseFileCannotBeCreatedAddsNothing) {
  Load();
  // With the data directory gone, NewFolder raises EFCreateError and adds nothing. A store that
  // has never loaded has no data directory and raises EQVFileError instead.
  fs::remove_all(dir.Path());
  EXPECT_THROW(store.NewFolder(-1), EFCreateError);
  EXPECT_EQ(list.Count(), 1);
  TNbDataList other;
  EXPECT_THROW(TNbFolderStore(other).NewFolder(-1), EQVFileError);
}

// ---------------------------------------------------------------- rename

TEST_F(NbFolderStoreTest, RenameMovesTheFilesAndTheDescendantsPaths) {
  dir.Write("Default.dat", "");
  Folder("Home", "", "Home", Record("1", "a", "x"));
  dir.Write("Home.FLD", "Name\r\n");
  Folder("Kids", "Home\tFamily", "Kids");
  Folder("Family", "Home", "Family");
  Load();
  ASSERT_EQ(Folders(list), "Default=Default.dat Family=Family.dat Home=Home.dat Kids=Kids.dat");

  // The file name is derived from the title: "House: <main>" gives "House   main". The data, field
  // and header files all move to that name at once. The children's stored paths change their first
  // part, and Kids' grandparent part changes too.
  EXPECT_TRUE(store.RenameFolder(2, "House: <main>"));
  EXPECT_EQ(list.Folders(2).FolderEntry().Title, "House: <main>");
  EXPECT_EQ(list.Folders(2).FileName, dir.File("House   main.DAT"));
  EXPECT_EQ(ParentPaths(list),
            "Default: Family:House: <main> House: <main>: Kids:House: <main>>Family");
  EXPECT_EQ(Listing(dir.Path()), "Default.dat Family.HDR Family.dat House   main.DAT "
                                 "House   main.FLD House   main.HDR Kids.HDR Kids.dat");
  EXPECT_EQ(dir.Read("House   main.DAT"), Record("1", "a", "x"));
  EXPECT_EQ(store.Fields(2), TNbFields{"Name"}); // the list in memory stays

  // A title taken by another folder is made unique.
  EXPECT_TRUE(store.RenameFolder(3, "Family"));
  // Family is already folder 1's title, so folder 3 becomes Family1, with files to match.
  EXPECT_EQ(list.Folders(3).FolderEntry().Title, "Family1");
  EXPECT_EQ(fs::path(list.Folders(3).FileName).filename(), "Family1.DAT");

  // The same title, or one that differs only in case, moves nothing.
  const std::string before = Listing(dir.Path());
  // Folder 1's own title, or that title in another case, still matches its file name when case is
  // ignored, so only the title changes and no file moves.
  EXPECT_TRUE(store.RenameFolder(1, "Family"));
  EXPECT_TRUE(store.RenameFolder(1, "FAMILY"));
  EXPECT_EQ(list.Folders(1).FolderEntry().Title, "FAMILY");
  EXPECT_EQ(Listing(dir.Path()), before);
  EXPECT_EQ(list.Folders(1).FileName, dir.File("Family.dat"));
}

TEST_F(NbFolderStoreTest, RenameIntoANameTakenByAnotherFile) {
  dir.Write("Default.dat", "");
  dir.Write("Bee.dat", Record("1", "bee", "b")); // folder "B", file Bee.dat
  dir.Write("Bee.HDR", Hdr("", "B"));
  dir.Write("b.DAT", Record("2", "other", "o")); // folder "Other": holds the name B.DAT
  dir.Write("b.HDR", Hdr("", "Other"));
  // There is no B1.dat, so this header belongs to no folder.
  dir.Write("B1.HDR", "a stale header of no folder");
  Load();
  // b.DAT loads before Bee.dat, so the load order ignores case: in byte order Bee.dat would come
  // first.
  ASSERT_EQ(Folders(list), "Default=Default.dat Other=b.DAT B=Bee.dat");
  // Folder "B" wants B.DAT, which b.DAT holds: the next free name is B1.DAT,
  // whose stale header gives way to the folder's own.
  EXPECT_TRUE(store.MatchFileName(2));
  EXPECT_EQ(Folders(list), "Default=Default.dat Other=b.DAT B=B1.DAT");
  EXPECT_EQ(dir.Read("b.DAT"), Record("2", "other", "o"));
  EXPECT_EQ(dir.Read("B1.DAT"), Record("1", "bee", "b"));
  EXPECT_EQ(dir.Read("B1.HDR"), Hdr("", "B"));
  EXPECT_EQ(Listing(dir.Path()), "B1.DAT B1.HDR Default.dat b.DAT b.HDR");

  // Renamed to a title in use, a folder takes the next title, and its files
  // the next free name.
  EXPECT_TRUE(store.RenameFolder(1, "B"));
  EXPECT_EQ(list.Folders(1).FolderEntry().Title, "B1");
  EXPECT_EQ(fs::path(list.Folders(1).FileName).filename(), "B11.DAT");
  EXPECT_TRUE(store.RenameFolder(2, "Bee"));
  EXPECT_EQ(Folders(list), "Default=Default.dat B1=B11.DAT Bee=Bee.DAT");
}

TEST_F(NbFolderStoreTest, RenameOfAFolderWhoseFileIsNotWrittenYetOnlyChangesTheName) {
  Load(); // Default.dat does not exist
  // With no file on disk yet, only FileName changes, and nothing is created.
  EXPECT_TRUE(store.RenameFolder(0, "Inbox"));
  EXPECT_EQ(Folders(list), "Inbox=Inbox.DAT");
  EXPECT_EQ(Listing(dir.Path()), "");
}

TEST_F(NbFolderStoreTest, FailedRenameKeepsTheFilesAndTheNextSaveRetries) {
  dir.Write("Default.dat", "");
  Folder("Old", "", "Old", Record("1", "a", "x"));
  dir.Write("Old.FLD", "Name\r\n");
  Load();
  Immutable locked(dir.File("Old.dat"));
  // Where the flag cannot be set, the problem text is handed to QV_SKIP_OR_FAIL_IN_CI instead of
  // the test running with nothing locked.
  if (!locked.Set()) QV_SKIP_OR_FAIL_IN_CI(locked.Problem());

  // The locked data file makes the rename fail, and LastError names it. The title still changes,
  // while FileName and all the files stay as they were.
  EXPECT_FALSE(store.RenameFolder(1, "New"));
  EXPECT_NE(store.LastError().find("Old.dat"), std::string::npos) << store.LastError();
  EXPECT_EQ(list.Folders(1).FolderEntry().Title, "New"); // the title changes
  EXPECT_EQ(list.Folders(1).FileName, dir.File("Old.dat"));
  EXPECT_EQ(Listing(dir.Path()), "Default.dat Old.FLD Old.HDR Old.dat");

  EXPECT_TRUE(store.SaveToDirectory(false, {})); // the move fails again, quietly
  EXPECT_EQ(list.Folders(1).FileName, dir.File("Old.dat"));
  // The header keeps its old name but now holds the new title, so a load would still show New.
  EXPECT_EQ(dir.Read("Old.HDR"), Hdr("", "New"));

  locked.Clear();
  // Once the lock is gone, the save's retry moves all three files to New.*, and Default.HDR is
  // written.
  EXPECT_TRUE(store.SaveToDirectory(false, {}));
  EXPECT_EQ(list.Folders(1).FileName, dir.File("New.DAT"));
  EXPECT_EQ(Listing(dir.Path()), "Default.HDR Default.dat New.DAT New.FLD New.HDR");
  EXPECT_EQ(dir.Read("New.DAT"), Record("1", "a", "x"));
}

// ---------------------------------------------------------------- moving

TEST_F(NbFolderStoreTest, MoveFolders) {
  dir.Write("Default.dat", "");
  Folder("a", "", "A");
  Folder("b", "A", "B");
  Folder("c", "A\tB", "C");
  Load();
  ASSERT_EQ(Tree(list), "Default A{B{C}}");
  // The cases run in order on one store, so each starts from the tree the previous case left.
  struct Case {
    const char *name;
    int index, parent;
    bool moved;
    std::string tree, paths;
  } cases[] = {
      {"into_itself", 1, 1, false, "Default A{B{C}}", "Default: A: B:A C:A>B"},
      {"into_its_child", 1, 2, false, "Default A{B{C}}", "Default: A: B:A C:A>B"},
      {"into_its_grandchild", 1, 3, false, "Default A{B{C}}", "Default: A: B:A C:A>B"},
      {"to_the_top_level", 2, -1, true, "Default A B{C}", "Default: A: B: C:B"},
      {"under_another", 2, 0, true, "Default{B{C}} A", "Default: A: B:Default C:Default>B"},
      {"folder_zero_under_a_child", 0, 2, false, "Default{B{C}} A",
       "Default: A: B:Default C:Default>B"},
      {"back_under_its_parent_as_last", 3, 0, true, "Default{B C} A",
       "Default: A: B:Default C:Default"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Moving a folder into itself or into any of its descendants is refused, with tree and paths
    // unchanged. A permitted move rewrites the moved folder's path and those of its descendants:
    // C's "A>B" becomes "B", then "Default>B".
    EXPECT_EQ(store.MoveFolder(c.index, c.parent), c.moved);
    EXPECT_EQ(Tree(list), c.tree);
    EXPECT_EQ(ParentPaths(list), c.paths);
  }
  // The tree survives a save and a load.
  ASSERT_TRUE(store.SaveToDirectory(false, {}));
  TNbDataList again;
  TNbFolderStore(again).LoadFromDirectory(dir.Path(), nullptr);
  EXPECT_EQ(Tree(again), "Default{B C} A");
}

TEST_F(NbFolderStoreTest, MoveEntryFillsTheDestinationFirst) {
  dir.Write("Default.dat", Record("1", "a", "x") + Record("2", "b", "y"));
  dir.Write("Other.dat", Record("5", "e", "z"));
  Load();
  store.FillFolder(0);
  // The arguments are the source folder, the item index and the destination folder. Folder 1 was
  // not loaded, so it is filled first and the moved entry is added after its entry 5; the entry
  // returned is the one moved.
  TNbObject *moved = store.MoveEntry(0, 0, 1);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->Id(), "1");
  EXPECT_EQ(Ids(list.Folders(0)), "2:b");
  EXPECT_EQ(Ids(list.Folders(1)), "5:e 1:a");
  EXPECT_TRUE(list.Folders(0).Modified);
  EXPECT_TRUE(list.Folders(1).Modified);
  EXPECT_TRUE(list.Folders(1).Loaded);
  EXPECT_EQ(store.MoveEntry(1, 0, 1), nullptr); // same folder: nothing
  EXPECT_EQ(Ids(list.Folders(1)), "5:e 1:a");
  // An item index past the end of the folder raises std::out_of_range.
  EXPECT_THROW(store.MoveEntry(0, 5, 1), std::out_of_range);

  // Both folders are modified, so a single save rewrites both data files.
  ASSERT_TRUE(store.SaveToDirectory(false, {}));
  EXPECT_EQ(dir.Read("Default.dat"), Record("2", "b", "y"));
  EXPECT_EQ(dir.Read("Other.dat"), Record("5", "e", "z") + Record("1", "a", "x"));
}

// ---------------------------------------------------------------- delete

TEST_F(NbFolderStoreTest, DeleteTakesTheSubtreeWithItsOwnFilesOnly) {
  dir.Write("Default.dat", "");
  Folder("a", "", "A");
  dir.Write("a.fld", "Name\r\n");
  Folder("b", "A", "B");
  dir.Write("b.FLD", "Phone\r\n");
  Folder("c", "", "C");
  dir.Write("c.FLD", "Mail\r\n");
  // Beside them, what is not theirs.
  dir.Write("a.dat.bak", "user's");
  dir.Write("a.txt", "user's");
  // Only files whose base name is exactly a folder's own are deleted, so a.dat.bak, a.txt, ab.HDR
  // and the b.HDR.d directory all stay.
  dir.Write("ab.HDR", "user's");
  fs::create_directory(dir.File("b.HDR.d"));
  Load();
  ASSERT_EQ(Tree(list), "Default A{B} C");
  ASSERT_EQ(store.Fields(3), TNbFields{"Mail"});
  int active = 3; // C
  // Deleting A takes its child B and both folders' data, header and field files, whatever the
  // extension's case (a.fld). C moves from index 3 to 1, active follows it, and its field list
  // moves with it.
  EXPECT_TRUE(store.DeleteFolder(1, &active));
  EXPECT_EQ(Folders(list), "Default=Default.dat C=c.dat");
  EXPECT_EQ(active, 1); // still C
  EXPECT_EQ(store.Fields(1), TNbFields{"Mail"});
  EXPECT_EQ(Listing(dir.Path()), "Default.dat a.dat.bak a.txt ab.HDR b.HDR.d c.FLD c.HDR c.dat");
}

TEST_F(NbFolderStoreTest, DeleteRemovesALinkNeverItsTarget) {
  TempDir outside;
  const std::string target = outside.Write("precious.dat", Record("1", "keep", "me"));
  const std::string hdrTarget = outside.Write("precious.HDR", Hdr("", "Keep"));
  dir.Write("Default.dat", "");
  // The data and header files are symbolic links to another directory. Deleting the folder removes
  // the links only, and the targets keep their bytes.
  fs::create_symlink(target, dir.File("Linked.dat"));
  fs::create_symlink(hdrTarget, dir.File("Linked.HDR"));
  Load();
  ASSERT_EQ(Folders(list), "Default=Default.dat Keep=Linked.dat");
  EXPECT_TRUE(store.DeleteFolder(1));
  EXPECT_EQ(Listing(dir.Path()), "Default.dat");
  EXPECT_EQ(outside.Read("precious.dat"), Record("1", "keep", "me"));
  EXPECT_EQ(outside.Read("precious.HDR"), Hdr("", "Keep"));
}

TEST_F(NbFolderStoreTest, DeleteRefusesAFileOutsideTheDataDirectory) {
  TempDir outside;
  const std::string foreign = outside.Write("x.dat", "mine");
  dir.Write("Default.dat", "");
  Load();
  const int added = store.NewFolder(-1);
  // FileName points into another directory, so DeleteFolder refuses. LastError says why, and both
  // the file and the folder stay.
  list.Folders(added).FileName = foreign;
  EXPECT_FALSE(store.DeleteFolder(added));
  EXPECT_NE(store.LastError().find("not in the data folder"), std::string::npos);
  EXPECT_EQ(outside.Read("x.dat"), "mine");
  EXPECT_EQ(list.Count(), 2);
}

TEST_F(NbFolderStoreTest, DeletingTheLastFolderLeavesAnEmptyDefault) {
  Folder("Work", "", "Work", Record("1", "a", "x"));
  dir.Write("Work.FLD", "Name\r\n");
  Load();
  ASSERT_EQ(Folders(list), "Work=Work.dat");
  ASSERT_EQ(store.Fields(0), TNbFields{"Name"});
  store.FillFolder(0);
  int active = 0;
  // Deleting the only folder removes Work's files and leaves a new Default: loaded, empty,
  // unmodified and without fields. Default.dat is not created, so the directory ends up empty.
  EXPECT_TRUE(store.DeleteFolder(0, &active));
  EXPECT_EQ(Folders(list), "Default=Default.dat");
  EXPECT_EQ(list.Folders(0).FileName, dir.File("Default.dat"));
  EXPECT_EQ(list.Folders(0).Count(), 0);
  EXPECT_TRUE(list.Folders(0).Loaded);
  EXPECT_FALSE(list.Folders(0).Modified);
  EXPECT_EQ(active, 0);
  EXPECT_TRUE(store.Fields(0).empty());
  EXPECT_EQ(Listing(dir.Path()), "");
}

TEST_F(NbFolderStoreTest, ActiveFolderFollowsDeletions) {
  for (const char *name : {"Default", "a", "b", "c", "d"})
    dir.Write(std::string(name) + ".dat", "");
  // b has no parent and c's header names b, so c is b's child and index 3.
  dir.Write("b.HDR", Hdr("", "b"));
  dir.Write("c.HDR", Hdr("b", "c"));
  Load();
  ASSERT_EQ(Tree(list), "Default a b{c} d");
  // Deleting b deletes c (index 3) first, then b (index 2); an active
  // folder above 0 and not below a deleted one moves down by one each time.
  struct Case {
    const char *name;
    int active, expected;
  } cases[] = {
      {"before_the_deleted", 1, 1}, {"the_deleted_parent", 2, 1}, {"the_deleted_child", 3, 1},
      {"after_both", 4, 2},         {"folder_zero", 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case works on its own copy of the directory, with its own list and store, so every case
    // starts from all five folders.
    TempDir copy;
    for (const auto &e : fs::directory_iterator(dir.Path()))
      fs::copy(e.path(), copy.File(e.path().filename().string()));
    TNbDataList l;
    TNbFolderStore s(l);
    s.LoadFromDirectory(copy.Path(), nullptr);
    int active = c.active;
    ASSERT_TRUE(s.DeleteFolder(2, &active));
    // For after_both, active 4 (d) becomes 3 when c goes and 2 when b goes. Folder 0 never moves.
    EXPECT_EQ(active, c.expected);
    EXPECT_EQ(Folders(l), "Default=Default.dat a=a.dat d=d.dat");
  }
}

TEST_F(NbFolderStoreTest, DeleteThatCannotFinishLeavesEveryFileAndFolder) {
  dir.Write("Default.dat", "");
  Folder("a", "", "A", Record("1", "a", "x"));
  Folder("b", "A", "B", Record("2", "b", "y"));
  dir.Write("b.FLD", "Name\r\n");
  Load();
  const std::string before = Listing(dir.Path());
  // The parent's header cannot go; the child's files are moved aside first
  // and must come back.
  Immutable locked(dir.File("a.HDR"));
  if (!locked.Set()) QV_SKIP_OR_FAIL_IN_CI(locked.Problem());
  int active = 2;
  // The locked a.HDR stops the deletion, and LastError names it. Every file, the tree, active and
  // B's fields all stay as they were.
  EXPECT_FALSE(store.DeleteFolder(1, &active));
  EXPECT_NE(store.LastError().find("a.HDR"), std::string::npos) << store.LastError();
  EXPECT_EQ(Listing(dir.Path()), before);
  EXPECT_EQ(dir.Read("b.dat"), Record("2", "b", "y"));
  EXPECT_EQ(Tree(list), "Default A{B}");
  EXPECT_EQ(active, 2);
  EXPECT_EQ(store.Fields(2), TNbFields{"Name"});

  locked.Clear();
  // With the lock gone, the same call succeeds. Active 2 pointed into the deleted subtree and ends
  // at 0.
  EXPECT_TRUE(store.DeleteFolder(1, &active));
  EXPECT_EQ(Listing(dir.Path()), "Default.dat");
  EXPECT_EQ(active, 0);
}

} // namespace
