// Tests of ReadFileVersion: hand-built ELF images, a program built with the
// version note, and appended, truncated and hostile files.
#include "platform/FileVersion.h"

#include "platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <random>

namespace {

using qvos::test::ReadText;

std::string VersionText(const qvos::FileVersionRecord &v) {
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.release) +
         "." + std::to_string(v.build);
}

// The version a file reports, or "none".
std::string VersionOf(const std::string &file) {
  // A failed read becomes "none", so accepted and rejected files compare the same way, as strings.
  qvos::FileVersionRecord version;
  return qvos::ReadFileVersion(file, version) ? VersionText(version) : "none";
}

// Bytes of an ELF file, in its class and byte order.
class Bytes {
public:
  // Collects bytes in the chosen byte order; is64 matters only to Word.
  Bytes(bool is64, bool bigEndian) : is64_(is64), bigEndian_(bigEndian) {}
  void U8(std::uint8_t v) { text_ += static_cast<char>(v); }
  // Writes the low `size` bytes of v. Little-endian puts bits 8i..8i+7 at step i, big-endian the
  // reverse, so 0x1234 as U16 gives 34 12 little-endian and 12 34 big-endian.
  void Unsigned(std::uint64_t v, int size) {
    for (int i = 0; i < size; ++i)
      text_ += static_cast<char>((v >> (8 * (bigEndian_ ? size - 1 - i : i))) & 0xFF);
  }
  void U16(std::uint64_t v) { Unsigned(v, 2); }
  void U32(std::uint64_t v) { Unsigned(v, 4); }
  void Word(std::uint64_t v) { Unsigned(v, is64_ ? 8 : 4); } // address-sized
  void Raw(const std::string &bytes) { text_ += bytes; }
  // Appends zero bytes until the length is a multiple of alignment; it appends nothing when the
  // length already is one.
  void PadTo(std::size_t alignment) {
    while (text_.size() % alignment)
      text_ += '\0';
  }
  const std::string &Text() const { return text_; }

private:
  bool is64_, bigEndian_;
  std::string text_;
};

// One note: sizes, type, then name and descriptor each padded to 4 bytes.
std::string Note(bool bigEndian, const std::string &owner, std::uint32_t type,
                 const std::string &desc, std::optional<std::uint32_t> nameSize = {},
                 std::optional<std::uint32_t> descSize = {}) {
  // Note header fields are 32 bits in both ELF classes, hence is64 false. nameSize and descSize
  // override the true sizes so that a note can declare sizes its bytes do not have. An
  // eight-letter owner gives n_namesz 9 and a name padded to 12 bytes.
  Bytes note(false, bigEndian);
  note.U32(nameSize.value_or(static_cast<std::uint32_t>(owner.size() + 1))); // n_namesz with zero
  note.U32(descSize.value_or(static_cast<std::uint32_t>(desc.size())));      // n_descsz
  note.U32(type);                                                            // n_type
  note.Raw(owner + '\0');                                                    // name
  note.PadTo(4);
  note.Raw(desc); // desc
  note.PadTo(4);
  return note.Text();
}

// Sixteen bytes: four 32-bit numbers in the order major, minor, release, build.
std::string VersionDesc(bool bigEndian, std::uint32_t major, std::uint32_t minor,
                        std::uint32_t release, std::uint32_t build) {
  Bytes desc(false, bigEndian);
  for (const std::uint32_t number : {major, minor, release, build})
    desc.U32(number);
  return desc.Text();
}

// The knobs of a hand-built image: one ELF header, the notes, then a section
// header table of a null section and one note section.
struct ElfLayout {
  bool is64 = true;
  bool bigEndian = false;
  // A nonzero value is written as given, so a class byte the reader does not know can be tested.
  std::uint8_t elfClass = 0; // 0: from is64
  std::string notes;
  std::uint32_t sectionType = 7; // SHT_NOTE
  // Unset fields take the values BuildElf computes for a sound image; a set field writes its own
  // value in place of the computed one.
  std::optional<std::uint64_t> sectionOffset, sectionCount, sectionEntrySize;
  std::optional<std::uint64_t> noteOffset, noteSize;
  bool extendedCount = false; // e_shnum 0, the count in section 0's sh_size
};

// The header sits at 0, the notes follow right after it, and the section table comes after them,
// aligned to 8. For GoodLayout as 64-bit, the note is 12 + 12 + 16 = 40 bytes, so the table starts
// at 104 and the image is 104 + 2 × 64 = 232 bytes. As 32-bit, 52 + 40 = 92 rounds up to 96, and
// the image is 96 + 2 × 40 = 176 bytes.
std::string BuildElf(const ElfLayout &layout) {
  const bool is64 = layout.is64;
  const std::uint64_t headerSize = is64 ? 64 : 52, entrySize = is64 ? 64 : 40;
  std::uint64_t tableOffset = headerSize + layout.notes.size();
  // Rounds up to a multiple of 8: 92 gives 96, and 104 stays 104.
  tableOffset = (tableOffset + 7) / 8 * 8;
  Bytes elf(is64, layout.bigEndian);
  elf.Raw("\x7F"
          "ELF");                                             // EI_MAG
  elf.U8(layout.elfClass ? layout.elfClass : (is64 ? 2 : 1)); // EI_CLASS: 1 = 32-bit, 2 = 64-bit
  elf.U8(layout.bigEndian ? 2 : 1);                           // EI_DATA: 1 = LSB, 2 = MSB
  elf.U8(1);                                                  // EI_VERSION
  elf.Raw(std::string(9, '\0'));                              // EI_OSABI, EI_ABIVERSION, padding
  elf.U16(2);                                                 // e_type: ET_EXEC
  elf.U16(is64 ? 62 : 3);                                     // e_machine: x86-64 / i386
  elf.U32(1);                                                 // e_version
  elf.Word(0);                                                // e_entry
  elf.Word(0);                                                // e_phoff: no program headers
  elf.Word(layout.sectionOffset.value_or(tableOffset));       // e_shoff
  elf.U32(0);                                                 // e_flags
  elf.U16(headerSize);                                        // e_ehsize
  elf.U16(0);                                                 // e_phentsize
  elf.U16(0);                                                 // e_phnum
  elf.U16(layout.sectionEntrySize.value_or(entrySize));       // e_shentsize
  // With extendedCount, e_shnum is 0 and the reader has to take the count from section 0's
  // sh_size.
  elf.U16(layout.extendedCount ? 0 : layout.sectionCount.value_or(2)); // e_shnum
  elf.U16(0);                                                          // e_shstrndx
  elf.Raw(layout.notes);                                               // the note section's bytes
  elf.PadTo(8);
  // Section 0: the null section (its sh_size holds the count when extended).
  elf.U32(0);                             // sh_name
  elf.U32(0);                             // sh_type: SHT_NULL
  elf.Word(0);                            // sh_flags
  elf.Word(0);                            // sh_addr
  elf.Word(0);                            // sh_offset
  elf.Word(layout.extendedCount ? 2 : 0); // sh_size
  elf.U32(0);                             // sh_link
  elf.U32(0);                             // sh_info
  elf.Word(0);                            // sh_addralign
  elf.Word(0);                            // sh_entsize
  // Section 1: the notes.
  elf.U32(0);                                              // sh_name
  elf.U32(layout.sectionType);                             // sh_type
  elf.Word(2);                                             // sh_flags: SHF_ALLOC
  elf.Word(0x400000);                                      // sh_addr
  // By default the note section starts right after the header, where the notes were placed.
  elf.Word(layout.noteOffset.value_or(headerSize));        // sh_offset
  elf.Word(layout.noteSize.value_or(layout.notes.size())); // sh_size
  elf.U32(0);                                              // sh_link
  elf.U32(0);                                              // sh_info
  elf.Word(4);                                             // sh_addralign
  elf.Word(0);                                             // sh_entsize
  return elf.Text();
}

// A single note of type 1, with the owner name the reader expects, carrying 7, 8, 9 and 10.
ElfLayout GoodLayout(bool is64 = true, bool bigEndian = false) {
  ElfLayout layout;
  layout.is64 = is64;
  layout.bigEndian = bigEndian;
  layout.notes = Note(bigEndian, "Quorvane", 1, VersionDesc(bigEndian, 7, 8, 9, 10));
  return layout;
}

class FileVersionTest : public qvos::test::PlatformTest {
protected:
  // Writes the bytes to a file in the fixture's root and returns its path; reusing a name replaces
  // that file.
  std::string Save(const std::string &name, const std::string &bytes) {
    const std::string path = At(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

// Each case builds an image, saves it and compares the version read. The four class and byte-order
// pairs, a foreign note before ours and the extended section count are accepted. A changed owner,
// type, name size, descriptor length or out-of-range number is rejected, and so is any offset,
// count or size that reaches past the file or wraps.
TEST_F(FileVersionTest, HandBuiltImages) {
  struct Case {
    const char *label;
    std::function<ElfLayout()> layout;
    const char *version;
  };
  // A foreign note with a 20-byte descriptor; the reader has to step over it by its declared
  // sizes.
  const std::string gnuNote = Note(false, "GNU", 3, std::string(20, '\xAB')); // a build id
  const Case cases[] = {
      {"64-bit little-endian", [] { return GoodLayout(); }, "7.8.9.10"},
      {"32-bit little-endian", [] { return GoodLayout(false); }, "7.8.9.10"},
      {"64-bit big-endian", [] { return GoodLayout(true, true); }, "7.8.9.10"},
      {"32-bit big-endian", [] { return GoodLayout(false, true); }, "7.8.9.10"},
      {"after another note",
       [&] {
         ElfLayout l = GoodLayout();
         l.notes = gnuNote + l.notes;
         return l;
       },
       "7.8.9.10"},
      {"extended section count",
       [] {
         ElfLayout l = GoodLayout();
         l.extendedCount = true;
         return l;
       },
       "7.8.9.10"},
      {"other owner",
       [] {
         // These layouts keep the 64-bit little-endian defaults, so their notes are built
         // little-endian to match.
         ElfLayout l;
         l.notes = Note(false, "Quorvanf", 1, VersionDesc(false, 1, 2, 3, 4));
         return l;
       },
       "none"},
      {"owner without its zero",
       [] {
         ElfLayout l;
         // n_namesz 8 leaves the name's terminating zero outside the declared size.
         l.notes = Note(false, "Quorvane", 1, VersionDesc(false, 1, 2, 3, 4), 8);
         return l;
       },
       "none"},
      {"other type",
       [] {
         ElfLayout l;
         l.notes = Note(false, "Quorvane", 2, VersionDesc(false, 1, 2, 3, 4));
         return l;
       },
       "none"},
      {"12-byte descriptor",
       [] {
         ElfLayout l;
         // Twelve bytes carry only three of the four numbers.
         l.notes = Note(false, "Quorvane", 1, VersionDesc(false, 1, 2, 3, 4).substr(0, 12));
         return l;
       },
       "none"},
      {"number above 16 bits",
       [] {
         ElfLayout l;
         // 0x10000 is one past the largest 16-bit value, and the whole record is rejected.
         l.notes = Note(false, "Quorvane", 1, VersionDesc(false, 1, 0x10000, 3, 4));
         return l;
       },
       "none"},
      {"no note section",
       [] {
         ElfLayout l = GoodLayout();
         l.sectionType = 1; // SHT_PROGBITS
         return l;
       },
       "none"},
      {"unknown class",
       [] {
         ElfLayout l = GoodLayout();
         l.elfClass = 3;
         return l;
       },
       "none"},
      {"section table past the end",
       [] {
         ElfLayout l = GoodLayout();
         l.sectionOffset = 1 << 20;
         return l;
       },
       "none"},
      {"section table offset near 2^64",
       [] {
         ElfLayout l = GoodLayout();
         // Adding the table's size to this offset would wrap past 2^64; the read must fail rather
         // than land at a small offset.
         l.sectionOffset = ~std::uint64_t{0} - 10;
         return l;
       },
       "none"},
      {"more sections than the file holds",
       [] {
         ElfLayout l = GoodLayout();
         // 0xFFFF entries of 64 bytes would need far more bytes than the 232-byte image holds.
         l.sectionCount = 0xFFFF;
         return l;
       },
       "none"},
      {"section entries too short",
       [] {
         ElfLayout l = GoodLayout();
         // Sixteen bytes is smaller than a section header of either class.
         l.sectionEntrySize = 16;
         return l;
       },
       "none"},
      {"notes past the end",
       [] {
         ElfLayout l = GoodLayout();
         l.noteOffset = 1 << 20;
         return l;
       },
       "none"},
      {"notes longer than the file",
       [] {
         ElfLayout l = GoodLayout();
         l.noteSize = ~std::uint64_t{0};
         return l;
       },
       "none"},
      {"huge name size",
       [] {
         ElfLayout l;
         // An all-ones n_namesz would overflow 32 bits once padded to a multiple of 4.
         l.notes = Note(false, "Quorvane", 1, VersionDesc(false, 1, 2, 3, 4), 0xFFFFFFFF);
         return l;
       },
       "none"},
      {"huge descriptor size",
       [] {
         ElfLayout l;
         // This size still fits in 32 bits after padding but reaches far past the note section.
         l.notes = Note(false, "Quorvane", 1, VersionDesc(false, 1, 2, 3, 4), {}, 0xFFFFFFF0);
         return l;
       },
       "none"},
      {"foreign note claims too much, ours follows",
       [&] {
         ElfLayout l = GoodLayout();
         // The foreign note's descriptor size runs past the end of the section, so the walk
         // through the notes stops there. Our record that follows is not read, and the result is
         // "none".
         l.notes = Note(false, "GNU", 3, std::string(20, '\xAB'), {}, 0x7FFFFFFF) + l.notes;
         return l;
       },
       "none"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(VersionOf(Save("case.elf", BuildElf(c.layout()))), c.version) << c.label;
}

// The section table is the last part of the image, so every cut from 0 bytes up to one byte short
// of the whole loses part of it, and none may yield a record.
TEST_F(FileVersionTest, EveryTruncationOfAnImageHasNoRecord) {
  const std::string image = BuildElf(GoodLayout());
  ASSERT_EQ(VersionOf(Save("whole.elf", image)), "7.8.9.10");
  for (std::size_t length = 0; length < image.size(); ++length)
    EXPECT_EQ(VersionOf(Save("cut.elf", image.substr(0, length))), "none") << length;
}

TEST_F(FileVersionTest, DamagedImagesNeverCrashTheReader) {
  const std::string image = BuildElf(GoodLayout());
  // A fixed seed makes every run damage the same bytes, so a failing round can be repeated.
  std::mt19937 random(20240611);
  int found = 0;
  // Each round changes 1 to 8 random bytes. Reading must return without crashing; at least one
  // round must still read a record and at least one must not.
  for (int round = 0; round < 3000; ++round) {
    std::string damaged = image;
    const int changes = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < changes; ++i)
      damaged[random() % damaged.size()] = static_cast<char>(random() & 0xFF);
    const std::string version = VersionOf(Save("damaged.elf", damaged));
    if (version != "none") ++found;
  }
  // Damage that misses the fields we read leaves the record readable.
  EXPECT_GT(found, 0);
  EXPECT_LT(found, 3000);
}

// The program path and the expected numbers are QV_ macros supplied to the test at build time.
TEST_F(FileVersionTest, ProgramBuiltWithTheNoteCarriesTheProjectVersion) {
  qvos::FileVersionRecord version;
  ASSERT_TRUE(qvos::ReadFileVersion(QV_VERSIONED_PROGRAM, version));
  EXPECT_EQ(version.major, QV_EXPECTED_MAJOR);
  EXPECT_EQ(version.minor, QV_EXPECTED_MINOR);
  EXPECT_EQ(version.release, QV_EXPECTED_RELEASE);
  EXPECT_EQ(version.build, QV_EXPECTED_BUILD);
}

TEST_F(FileVersionTest, ProgramWithoutTheNoteHasNone) {
  // /proc/self/exe is the running test binary itself, and neither it nor the helper carries the
  // note.
  EXPECT_EQ(VersionOf("/proc/self/exe"), "none");
  EXPECT_EQ(VersionOf(QV_TEST_HELPER), "none");
}

// A megabyte of random bytes appended after the program leaves its record readable. So does a
// whole ELF image with its own record, so the version read is the leading program's.
TEST_F(FileVersionTest, AppendedPackageDoesNotHideTheRecord) {
  std::string program = ReadText(QV_VERSIONED_PROGRAM);
  ASSERT_GT(program.size(), 1000u);
  const std::string expected = VersionOf(QV_VERSIONED_PROGRAM);
  std::mt19937 random(7);
  std::string package(1 << 20, '\0');
  for (char &byte : package)
    byte = static_cast<char>(random() & 0xFF);
  EXPECT_EQ(VersionOf(Save("setup", program + package)), expected);
  // A package that is itself an ELF image with a record changes nothing.
  EXPECT_EQ(VersionOf(Save("setup2", program + BuildElf(GoodLayout()))), expected);
}

// Lengths 0, 3, 16 and 63 cut inside the magic, right after the identification bytes and one byte
// short of a 64-bit ELF header. Half the file and one byte short of the whole are also tried; each
// must give "none".
TEST_F(FileVersionTest, TruncatedCopiesOfTheProgramHaveNone) {
  const std::string program = ReadText(QV_VERSIONED_PROGRAM);
  for (const std::size_t length : {std::size_t{0}, std::size_t{3}, std::size_t{16}, std::size_t{63},
                                   program.size() / 2, program.size() - 1})
    EXPECT_EQ(VersionOf(Save("cut", program.substr(0, length))), "none") << length;
}

// Random data, random data behind an ELF identification claiming 64-bit little-endian, a shell
// script, a missing path and a folder all give "none".
TEST_F(FileVersionTest, OtherFilesHaveNone) {
  std::mt19937 random(11);
  std::string noise(64 << 10, '\0');
  for (char &byte : noise)
    byte = static_cast<char>(random() & 0xFF);
  EXPECT_EQ(VersionOf(Save("noise", noise)), "none");
  EXPECT_EQ(VersionOf(Save("elf-noise", "\x7F"
                                        "ELF\x02\x01\x01" +
                                            noise)),
            "none");
  EXPECT_EQ(VersionOf(Save("text", "#!/bin/sh\necho hello\n")), "none");
  EXPECT_EQ(VersionOf(At("missing")), "none");
  // root_ is the fixture's directory, which cannot be read as an ELF image.
  EXPECT_EQ(VersionOf(root_), "none"); // a folder
}

} // namespace
