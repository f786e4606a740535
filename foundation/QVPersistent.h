// The persistent base of the platform's assignable objects and its conversion error.
#pragma once

#include <stdexcept>

// Raised for an impossible conversion or assignment ("Cannot assign a X to a Y").
class EConvertError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Base of the objects that can copy their content from another object of a
// suitable class. A class that accepts some sources overrides Assign, handles
// them and hands every other source to the base, which raises EConvertError.
class TPersistent {
public:
  virtual ~TPersistent();
  virtual const char *ClassName() const;
  // Raises EConvertError "Cannot assign a <source class> to a <this class>".
  virtual void Assign(const TPersistent &source);
};
