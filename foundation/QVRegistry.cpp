// Registry reads with defaults, fonts and streams.
#include "foundation/QVRegistry.h"

#include "foundation/QVColors.h"
#include "foundation/QVStream.h"
#include "foundation/QVStrings.h"

// A missing value, or any std::exception from the existence check or the read, gives def; the
// other Def readers below work the same way.
double TQVRegistry::ReadFloatDef(const std::string &name, double def) {
  try {
    return ValueExists(name) ? ReadFloat(name) : def;
  } catch (const std::exception &) {
    return def;
  }
}

int TQVRegistry::ReadIntegerDef(const std::string &name, int def) {
  try {
    return ValueExists(name) ? ReadInteger(name) : def;
  } catch (const std::exception &) {
    return def;
  }
}

std::string TQVRegistry::ReadStringDef(const std::string &name, const std::string &def) {
  try {
    return ValueExists(name) ? ReadString(name) : def;
  } catch (const std::exception &) {
    return def;
  }
}

bool TQVRegistry::ReadBoolDef(const std::string &name, bool def) {
  try {
    return ValueExists(name) ? ReadBool(name) : def;
  } catch (const std::exception &) {
    return def;
  }
}

void TQVRegistry::WriteFont(const std::string &prefix, const TQVFont &font) {
  WriteString(prefix + "Name", font.Name);
  // CharSet is stored as text and read back through StrToInt64Def, while Size is a registry
  // integer.
  WriteString(prefix + "CharSet", std::to_string(font.CharSet));
  WriteString(prefix + "Color", ColorToString(font.Color));
  WriteInteger(prefix + "Size", font.Size);
  // Style becomes the letters B, I, U and S in that order, and is empty when none is set.
  std::string style;
  if (font.Style & fsBold) style += 'B';
  if (font.Style & fsItalic) style += 'I';
  if (font.Style & fsUnderline) style += 'U';
  if (font.Style & fsStrikeOut) style += 'S';
  WriteString(prefix + "Style", style);
}

void TQVRegistry::ReadFont(const std::string &prefix, TQVFont &font, const TQVFont &def) {
  // Starting from def means each missing value keeps def's field, and a failure part-way keeps the
  // fields read before it.
  font = def;
  try {
    if (ValueExists(prefix + "Name")) font.Name = ReadString(prefix + "Name");
    if (ValueExists(prefix + "CharSet")) {
      const std::string text = ReadString(prefix + "CharSet");
      // Text that does not parse becomes -1, so it ends the reading here just as any value outside
      // 0..255 does, leaving colour, size and style at def.
      const long long charset = StrToInt64Def(text, -1);
      if (charset < 0 || charset > 255) return;
      font.CharSet = static_cast<int>(charset);
    }
    if (ValueExists(prefix + "Color")) font.Color = StringToColor(ReadString(prefix + "Color"));
    if (ValueExists(prefix + "Size")) font.Size = ReadInteger(prefix + "Size");
    if (ValueExists(prefix + "Style")) {
      // Letters are ORed onto the style copied from def, and unknown letters are ignored.
      for (char c : ReadString(prefix + "Style")) {
        if (c == 'B') font.Style |= fsBold;
        if (c == 'I') font.Style |= fsItalic;
        if (c == 'U') font.Style |= fsUnderline;
        if (c == 'S') font.Style |= fsStrikeOut;
      }
    }
  } catch (const std::exception &) {
    // keep what was read so far
  }
}

void TQVRegistry::WriteStream(const std::string &name, TStream &stream) {
  stream.SetPosition(0);
  // The whole stream from position 0 goes out as one binary value.
  std::string bytes(static_cast<std::size_t>(stream.Size()), '\0');
  if (!bytes.empty()) stream.ReadBuffer(bytes.data(), bytes.size());
  WriteBinaryData(name, bytes);
}

void TQVRegistry::ReadStream(const std::string &name, TStream &stream, TStream *def) {
  // The stream is emptied first, so a missing or non-binary value leaves it empty unless def is
  // given.
  stream.SetSize(0);
  stream.SetPosition(0);
  try {
    if (ValueExists(name) && GetDataType(name) == TRegDataType::rdBinary) {
      stream.WriteString(ReadBinaryData(name));
      stream.SetPosition(0);
      return;
    }
  } catch (const std::exception &) {
  }
  // Reached for a missing value, a value of another type or a failed read.
  if (def) {
    stream.CopyFrom(*def, 0);
    stream.SetPosition(0);
  }
}
