// Fixed-size record fields of the settings record and the log header:
// little-endian 32-bit numbers and strings of one length byte in 256 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

void PutRecordInt(std::string &record, std::size_t offset, std::uint32_t value);
// Longer texts are cut to 255 characters.
void PutRecordString(std::string &record, std::size_t offset, std::string_view text);
std::uint32_t GetRecordInt(std::string_view record, std::size_t offset);
std::string GetRecordString(std::string_view record, std::size_t offset);
