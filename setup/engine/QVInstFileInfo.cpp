// File versions and packed file dates for the installer.
#include "setup/engine/QVInstFileInfo.h"

#include "foundation/QVShell.h"

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

// Version is assigned only when GetFileVersion succeeds, and it keeps its old value otherwise.
bool ReadFileVersionText(const std::string &file, std::string &version) {
  std::uint32_t a = 0, b = 0, c = 0, d = 0;
  if (!GetFileVersion(file, a, b, c, d)) return false;
  version = VersionToText(a, b, c, d);
  return true;
}

// Only Major and Minor decide this, so a version of 0.0 with any release and build counts as
// unknown.
bool VersionKnown(const TQVVersion &v) {
  return v.Major != 0 || v.Minor != 0;
}

// Only options 11 and 12 check bounds. Both compare major.minor, both ends inclusive; option 12
// also checks Build on its own. Example: v 2.5 build 30, bounds 2.0 build 10 to 3.0 build 20:
// option 11 gives true and option 12 gives false, since 30 > 20.
bool VersionInBounds(const TQVVersion &v, const TQVVersion &lower, const TQVVersion &upper,
                     int option) {
  if (option != 11 && option != 12) return true;
  auto head = [](const TQVVersion &x) { return TQVVersion{x.Major, x.Minor, 0, 0}; };
  if (CompareVersions(head(lower), head(v)) > 0 || CompareVersions(head(v), head(upper)) > 0)
    return false;
  if (option == 12) return lower.Build <= v.Build && v.Build <= upper.Build;
  return true;
}

// Packs the time in MS-DOS date/time form, with the date in the high 16 bits. The year is stored
// as a 7-bit offset from 1980, which allows 1980 to 2107, and seconds are halved. So 2000-01-01
// 12:30:10 gives 0x2821 and 0x63C5, or 0x282163C5. The result is 0 on failure, which is the same
// value used for "no date".
std::uint32_t PackFileDate(std::int64_t unixSeconds) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  if (!localtime_r(&t, &local)) return 0;
  const int year = local.tm_year + 1900;
  if (year < 1980 || year > 2107) return 0;
  const std::uint32_t date =
      static_cast<std::uint32_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  const std::uint32_t time =
      static_cast<std::uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  return date << 16 | time;
}

std::int64_t UnpackFileDate(std::uint32_t packed) {
  // Zero means there is no date, and it maps to -1 just like an invalid field.
  if (packed == 0) return -1;
  const std::uint32_t date = packed >> 16, time = packed & 0xFFFF;
  std::tm local{};
  local.tm_year = static_cast<int>((date >> 9) + 1980 - 1900);
  local.tm_mon = static_cast<int>(((date >> 5) & 15)) - 1;
  local.tm_mday = static_cast<int>(date & 31);
  local.tm_hour = static_cast<int>(time >> 11);
  local.tm_min = static_cast<int>((time >> 5) & 63);
  // The 5-bit seconds field can give up to 62, which the range check below rejects.
  local.tm_sec = static_cast<int>((time & 31) * 2);
  // A value of -1 lets mktime decide whether daylight saving applies to the local time.
  local.tm_isdst = -1;
  if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday < 1 || local.tm_hour > 23 ||
      local.tm_min > 59 || local.tm_sec > 59)
    return -1;
  const std::time_t t = std::mktime(&local);
  return t == static_cast<std::time_t>(-1) ? -1 : static_cast<std::int64_t>(t);
}

std::uint32_t FileAgePacked(const std::string &file) {
  struct stat st {};
  // A file that cannot be stat'ed reports 0, so it is treated as having no date.
  if (::stat(file.c_str(), &st) != 0) return 0;
  return PackFileDate(st.st_mtime);
}

// Sets both the access and the modification time, in whole seconds. It returns false for a packed
// value that cannot be decoded, or when utimensat fails.
bool SetFileDatePacked(const std::string &file, std::uint32_t packed) {
  const std::int64_t t = UnpackFileDate(packed);
  if (t < 0) return false;
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(t);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  return ::utimensat(AT_FDCWD, file.c_str(), times, 0) == 0;
}

std::string FormatPackedDate(std::uint32_t packed) {
  const std::int64_t t = UnpackFileDate(packed);
  if (t < 0) return {};
  const std::time_t tt = static_cast<std::time_t>(t);
  std::tm local{};
  localtime_r(&tt, &local);
  char buffer[64];
  // The "%x %X" format prints the date and time in the current locale's style.
  const std::size_t n = std::strftime(buffer, sizeof buffer, "%x %X", &local);
  return std::string(buffer, n);
}

// Versions decide when both are known; otherwise dates decide when both are nonzero. Equal values
// count as newer. When neither comparison is possible, the result is true.
bool IsNewerFile(const TQVVersion &newVersion, std::uint32_t newDate, const TQVVersion &oldVersion,
                 std::uint32_t oldDate) {
  if (VersionKnown(newVersion) && VersionKnown(oldVersion))
    return CompareVersions(newVersion, oldVersion) >= 0;
  if (newDate != 0 && oldDate != 0) return UnpackFileDate(newDate) >= UnpackFileDate(oldDate);
  return true;
}
