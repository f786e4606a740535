// Reading the version record (an ELF note) from a program file.
#include "platform/FileVersion.h"

#include "platform/ByteCursor.h"
#include "platform/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace qvos {

namespace {

constexpr std::uint32_t kShtNote = 7;              // section type of notes
constexpr std::uint64_t kMaxNoteBytes = 1 << 20;   // our notes are tiny; more is not ours
constexpr std::uint64_t kMaxTableBytes = 16 << 20; // section header table
constexpr char kOwner[] = "Quorvane";              // with its zero, 9 bytes of name
constexpr std::uint32_t kVersionType = 1;

// The file, read only where a range lies wholly inside it.
class ElfFile {
public:
  explicit ElfFile(const std::string &path) {
    fd_.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (fd_.Valid() && ::fstat(fd_.Get(), &st) == 0 && S_ISREG(st.st_mode))
      size_ = static_cast<std::uint64_t>(st.st_size);
  }

  std::uint64_t Size() const { return size_; }

  bool Read(std::uint64_t offset, std::uint64_t length, std::string &bytes) const {
    if (!fd_.Valid() || offset > size_ || length > size_ - offset) return false;
    bytes.assign(static_cast<std::size_t>(length), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t got = ::pread(fd_.Get(), bytes.data() + done, bytes.size() - done,
                                  static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      done += static_cast<std::size_t>(got);
    }
    return true;
  }

private:
  TUniqueFd fd_;
  std::uint64_t size_ = 0;
};

// A word of the file's class: 4 bytes in 32-bit files, 8 in 64-bit ones.
std::uint64_t Word(ByteCursor &cursor, bool is64) {
  return cursor.Unsigned(is64 ? 8 : 4);
}

ByteCursor::Order OrderOf(bool bigEndian) {
  return bigEndian ? ByteCursor::Order::BigEndian : ByteCursor::Order::LittleEndian;
}

std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

// Walks the notes of one note section or segment for our record.
bool ScanNotes(const ElfFile &file, std::uint64_t offset, std::uint64_t size,
               std::uint64_t alignment, bool bigEndian, FileVersionRecord &version) {
  std::string notes;
  if (size < 12 || size > kMaxNoteBytes || !file.Read(offset, size, notes)) return false;
  // Name and descriptor start on the note alignment (4; 8 only in notes laid
  // out so, such as GNU property notes), counted from the start of the notes.
  const std::uint64_t align = alignment == 8 ? 8 : 4;
  std::uint64_t position = 0;
  while (size - position >= 12) {
    ByteCursor cursor(std::string_view(notes).substr(static_cast<std::size_t>(position), 12),
                      OrderOf(bigEndian));
    const std::uint64_t nameSize = cursor.U32(), descSize = cursor.U32();
    const std::uint32_t type = cursor.U32();
    const std::uint64_t namePosition = position + 12;
    // The sizes are 32-bit and the notes at most kMaxNoteBytes: no sum overflows.
    const std::uint64_t descPosition = AlignUp(namePosition + nameSize, align);
    const std::uint64_t next = AlignUp(descPosition + descSize, align);
    if (descPosition + descSize > size) return false;
    const std::string name =
        notes.substr(static_cast<std::size_t>(namePosition), static_cast<std::size_t>(nameSize));
    if (name == std::string(kOwner, sizeof kOwner) && type == kVersionType && descSize == 16) {
      ByteCursor numbers(std::string_view(notes).substr(static_cast<std::size_t>(descPosition), 16),
                         OrderOf(bigEndian));
      const std::uint32_t major = numbers.U32(), minor = numbers.U32(), release = numbers.U32(),
                          build = numbers.U32();
      if (numbers.Ok() && major <= 0xFFFF && minor <= 0xFFFF && release <= 0xFFFF &&
          build <= 0xFFFF) {
        version.major = static_cast<std::uint16_t>(major);
        version.minor = static_cast<std::uint16_t>(minor);
        version.release = static_cast<std::uint16_t>(release);
        version.build = static_cast<std::uint16_t>(build);
        return true;
      }
    }
    if (next >= size) break;
    position = next;
  }
  return false;
}

struct Region {
  std::uint64_t offset, size, alignment;
};

// Reads the section header table; false when the file cannot hold it.
bool ReadTable(const ElfFile &file, std::uint64_t offset, std::uint64_t count,
               std::uint64_t entrySize, std::string &table) {
  if (count == 0 || entrySize == 0 || count > kMaxTableBytes / entrySize) return false;
  return file.Read(offset, count * entrySize, table);
}

} // namespace

bool ReadFileVersion(const std::string &path, FileVersionRecord &version) {
  const ElfFile file(path);
  std::string ident;
  if (!file.Read(0, 16, ident) || ident.compare(0, 4,
                                                "\x7F"
                                                "ELF") != 0)
    return false;
  const int elfClass = ident[4], encoding = ident[5];
  if ((elfClass != 1 && elfClass != 2) || (encoding != 1 && encoding != 2) || ident[6] != 1)
    return false;
  const bool is64 = elfClass == 2, bigEndian = encoding == 2;

  std::string header;
  if (!file.Read(0, is64 ? 64 : 52, header)) return false;
  ByteCursor elf(header, OrderOf(bigEndian));
  elf.Skip(16 + 2 + 2 + 4); // ident, e_type, e_machine, e_version
  Word(elf, is64);          // e_entry
  Word(elf, is64);          // e_phoff
  const std::uint64_t sectionOffset = Word(elf, is64);
  elf.Skip(4 + 2 + 2 + 2); // e_flags, e_ehsize, e_phentsize, e_phnum
  const std::uint64_t sectionEntrySize = elf.U16();
  std::uint64_t sectionCount = elf.U16();
  if (!elf.Ok()) return false;

  // The notes are found through the section headers, which sit at the end of
  // the image: a file cut short loses them and reads as having no record.
  std::vector<Region> regions;
  const std::uint64_t minSectionEntry = is64 ? 64 : 40;
  if (sectionOffset != 0 && sectionEntrySize >= minSectionEntry) {
    std::string first;
    if (sectionCount == 0 && file.Read(sectionOffset, minSectionEntry, first)) {
      // More sections than e_shnum holds: the count is in section 0's sh_size.
      ByteCursor zero(first, OrderOf(bigEndian));
      zero.Skip(4 + 4);
      Word(zero, is64); // sh_flags
      Word(zero, is64); // sh_addr
      Word(zero, is64); // sh_offset
      sectionCount = Word(zero, is64);
    }
    std::string table;
    if (ReadTable(file, sectionOffset, sectionCount, sectionEntrySize, table)) {
      for (std::uint64_t i = 0; i < sectionCount; ++i) {
        ByteCursor section(
            std::string_view(table).substr(static_cast<std::size_t>(i * sectionEntrySize),
                                           static_cast<std::size_t>(minSectionEntry)),
            OrderOf(bigEndian));
        section.U32(); // sh_name
        const std::uint32_t type = section.U32();
        Word(section, is64); // sh_flags
        Word(section, is64); // sh_addr
        const std::uint64_t offset = Word(section, is64), size = Word(section, is64);
        section.U32(); // sh_link
        section.U32(); // sh_info
        const std::uint64_t alignment = Word(section, is64);
        if (section.Ok() && type == kShtNote) regions.push_back({offset, size, alignment});
      }
    }
  }
  for (const Region &region : regions)
    if (ScanNotes(file, region.offset, region.size, region.alignment, bigEndian, version))
      return true;
  return false;
}

} // namespace qvos
