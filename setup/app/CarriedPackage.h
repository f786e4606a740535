// The Download Assistant package that setup carries inside itself (built
// from setup/app/assistant/package.txt).
#pragma once

#include <string>

std::string CarriedAssistantPackage();
