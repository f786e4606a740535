// The persistent base of the platform's assignable objects.
#include "foundation/QVPersistent.h"

#include <string>

TPersistent::~TPersistent() = default;

const char *TPersistent::ClassName() const {
  return "TPersistent";
}

void TPersistent::Assign(const TPersistent &source) {
  throw EConvertError(std::string("Cannot assign a ") + source.ClassName() + " to a " +
                      ClassName());
}
