// A collection property (for instance a map's Areas) as the skin's component
// text fills it: the reader empties it, then adds one item per "item" entry and
// sets the item's properties. A control's collection object derives from
// QObject and from this.
#pragma once

class QObject;

class TQVCollection {
public:
  virtual ~TQVCollection() = default;
  virtual void ClearItems() = 0;
  virtual QObject *AddItem() = 0;
};
