// WAV files of recorded sounds.
#include "organizer/core/WavFile.h"

#include <cstdint>
#include <limits>

namespace {

// Writes the lowest byte first: 16 written in 2 bytes gives 0x10 0x00.
void Put(std::string &out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out += static_cast<char>((value >> (8 * i)) & 0xff);
}

} // namespace

std::string MakeWavFile(const TWavFormat &format, std::string_view samples) {
  // Bytes per frame: 2 channels of 16 bits give 4.
  const std::uint32_t blockAlign = static_cast<std::uint32_t>(format.Channels) *
                                   static_cast<std::uint32_t>(format.BitsPerSample / 8);
  // Drops a trailing partial frame: 10 bytes with a frame of 4 keep 8. A frame of 0, when there
  // are fewer than 8 bits per sample, keeps no samples.
  std::size_t size = blockAlign ? samples.size() - samples.size() % blockAlign : 0;
  const std::size_t room = std::numeric_limits<std::uint32_t>::max() - 44;
  // Keeps the 32-bit size fields from overflowing, cut back to whole frames.
  if (size > room) size = room - room % (blockAlign ? blockAlign : 1);
  std::string out;
  out.reserve(44 + size);
  out += "RIFF";
  // The RIFF size counts everything after its own 8 bytes: the other 36 header bytes plus the
  // data.
  Put(out, static_cast<std::uint32_t>(36 + size), 4);
  out += "WAVEfmt ";
  Put(out, 16, 4);                   // the fmt chunk's size
  Put(out, format.Float ? 3 : 1, 2); // PCM or IEEE float
  Put(out, static_cast<std::uint32_t>(format.Channels), 2);
  Put(out, static_cast<std::uint32_t>(format.SampleRate), 4);
  Put(out, static_cast<std::uint32_t>(format.SampleRate) * blockAlign, 4); // bytes a second
  Put(out, blockAlign, 2);
  Put(out, static_cast<std::uint32_t>(format.BitsPerSample), 2);
  out += "data";
  Put(out, static_cast<std::uint32_t>(size), 4);
  out.append(samples.substr(0, size));
  return out;
}
