// TTransData: the organizer's long built-in texts, kept compressed in stored
// streams inside the program. HelpStrings holds the Help section's topics as
// lines of notebook records (written in help/HelpTopics.txt, turned into
// records and compressed by the build).
#pragma once

#include "foundation/QVStoredStream.h"

#include <string>
#include <vector>

class TTransData {
public:
  // Inflates the built-in streams.
  TTransData();

  TQVStoredStream HelpStrings;

  // The lines of HelpStrings, read from its start, without their line ends.
  std::vector<std::string> HelpLines() const;
};

// The program's one TTransData, made at its first use.
const TTransData &TransData();
