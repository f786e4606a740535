// The built-in topics of the Help section: the lines of a data file, shown
// read-only and never saved.
#pragma once

#include <string>
#include <vector>

const std::vector<std::string> &DefaultHelpTopics();
