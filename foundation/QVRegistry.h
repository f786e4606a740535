// The registry with typed reads that fall back to defaults, and stores for
// fonts and binary streams.
#pragma once

#include "foundation/QVTypes.h"
#include "platform/Registry.h"

#include <string>

class TStream;

class TQVRegistry : public TRegistry {
public:
  // The value when it exists and reads without error, else the default.
  double ReadFloatDef(const std::string &name, double def);
  int ReadIntegerDef(const std::string &name, int def);
  std::string ReadStringDef(const std::string &name, const std::string &def);
  bool ReadBoolDef(const std::string &name, bool def);

  // prefix + "Name", "CharSet", "Color", "Size" and "Style" (letters B, I, U, S).
  void WriteFont(const std::string &prefix, const TQVFont &font);
  // Starts from def; each stored value replaces its part (style letters switch
  // styles on). The first unreadable value ends the reading silently.
  void ReadFont(const std::string &prefix, TQVFont &font, const TQVFont &def);

  void WriteStream(const std::string &name, TStream &stream); // the whole stream
  // Empties stream and fills it with the value; when the value is missing or
  // unreadable, with def's content if def is given.
  void ReadStream(const std::string &name, TStream &stream, TStream *def);
};
