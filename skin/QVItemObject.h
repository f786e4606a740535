// What the entry lists and trees read of the object behind an item; the
// notebook's entries implement it, so a list shows them without copies.
#pragma once

#include "foundation/QVTypes.h"

#include <string>

class TQVItemObject {
public:
  virtual ~TQVItemObject() = default;
  virtual std::string ItemId() const = 0; // diary entries: yyyy/mm/dd
  virtual TColor ItemColor() const = 0;
  virtual bool ItemIsFolder() const = 0;
  virtual int ItemThumbnail() const { return -1; }
};
