// Where the install package starts in the setup program's own file. The
// program carries a marked 32-bit slot in its initialised data; the packaging
// tool finds the mark in a copy of the program and writes the package's
// offset into the slot after it.
#pragma once

#include <cstdint>
#include <string>

inline constexpr std::uint32_t QVNoPackage = 0xFFFFFFFFu; // beyond any file's end

// The offset written into this program's slot (QVNoPackage when none was).
std::uint32_t PackageOffset();

// The position of the slot's offset field in a program image; false when the
// image holds no mark or more than one.
bool FindPackageOffsetSlot(const std::string &image, std::size_t &position);
// Reads the slot after the first mark.
bool ReadPackageOffset(const std::string &image, std::uint32_t &offset);
// False when the image has no single slot.
bool WritePackageOffset(std::string &image, std::uint32_t offset);
