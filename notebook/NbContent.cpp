// The content bytes of a notebook entry.
#include "notebook/NbContent.h"

#include <ostream>

std::ostream &operator<<(std::ostream &out, const TNbContent &content) {
  return out << content.View();
}
