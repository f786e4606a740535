// File versions and packed file dates as the installer compares them: the
// version bounds of old-version detection and the "newer" rule of overwrites.
#pragma once

#include "foundation/QVStrings.h"

#include <cstdint>
#include <string>

// The file's version record; false when it has none.
bool ReadFileVersionText(const std::string &file, std::string &version);

// Bounds test of old-version detection: option 11 compares the major number
// plus the minor number as a decimal fraction; option 12 also needs the build
// number within the bounds; any other option accepts every version.
bool VersionInBounds(const TQVVersion &version, const TQVVersion &lower, const TQVVersion &upper,
                     int option);

// A version is known when its major-plus-minor number is not zero.
bool VersionKnown(const TQVVersion &version);

// Packed file date-times: date in the high 16 bits (years since 1980, month,
// day), time in the low 16 (hours, minutes, seconds / 2), local time. 0 is
// unknown.
std::uint32_t PackFileDate(std::int64_t unixSeconds);
std::int64_t UnpackFileDate(std::uint32_t packed);    // -1 when invalid
std::uint32_t FileAgePacked(const std::string &file); // 0 when the file is missing
bool SetFileDatePacked(const std::string &file, std::uint32_t packed);
// The date in the locale's short date and time forms; "" for 0.
std::string FormatPackedDate(std::uint32_t packed);

// Whether a file of newVersion/newDate should replace one of
// oldVersion/oldDate: by versions when both are known, else by dates when both
// are known, else yes.
bool IsNewerFile(const TQVVersion &newVersion, std::uint32_t newDate, const TQVVersion &oldVersion,
                 std::uint32_t oldDate);
