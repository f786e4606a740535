// The Help topics as the build compressed them (zlib), for TTransData.
#pragma once

#include <string>

std::string HelpStringsCData();
