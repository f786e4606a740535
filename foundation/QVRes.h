// Language resource: the interface texts under fixed identifiers, the global
// resource filled with the English defaults, and the refresh list.
#pragma once

#include "foundation/QVPersistent.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

// One identifier per text, in the fixed table order of QVResTexts.inc.
enum TQVTextId : int {
#define QV_TEXT(id, text) id,
#include "foundation/QVResTexts.inc"
#undef QV_TEXT
  QVTextCount
};

// A set of texts, one per identifier. A new object holds the English defaults.
// Texts are Windows-1252 bytes and may hold "%s" placeholders and "\r\n".
class TQVLanguageResource : public TPersistent {
public:
  TQVLanguageResource();

  // Text and SetText throw std::out_of_range for an id outside 0..QVTextCount-1.
  const std::string &Text(TQVTextId id) const;
  // Changes one text only; on the global resource the caller runs
  // RunRefreshList once after a batch of changes (Assign does it itself).
  void SetText(TQVTextId id, std::string text);

  // Identifier name to id, or -1. IndexOfName is exact ("RsMnIgnore" is found,
  // "RSMnIgnore" is not); IndexOfNameIgnoreCase serves property streaming,
  // whose names are case-insensitive (no two identifiers differ only in case).
  static int IndexOfName(std::string_view name);
  static int IndexOfNameIgnoreCase(std::string_view name);
  // Id to identifier name, or nullptr for an id out of range.
  static const char *NameOf(TQVTextId id);
  // The built-in English text of an id (throws std::out_of_range like Text).
  static const char *DefaultText(TQVTextId id);

  const char *ClassName() const override;
  // From a TQVLanguageResource: copies every text, then, when this is the
  // global resource, runs the refresh list. Any other source goes to
  // TPersistent::Assign (EConvertError), and the texts stay as they were.
  void Assign(const TPersistent &source) override;

private:
  std::array<std::string, QVTextCount> texts_;
};

// The global resource, created with the English defaults on first use and
// never destroyed, so units may read texts while the program ends.
TQVLanguageResource &QVRes();
// Shorthand for QVRes().Text(id).
const std::string &RS(TQVTextId id);

// One parameterless procedure that rebuilds a unit's copies of texts.
class TProcedureObject {
public:
  TProcedureObject() = default;
  explicit TProcedureObject(std::function<void()> proc) : Proc(std::move(proc)) {}
  std::function<void()> Proc; // may be empty: running it does nothing
};

// The refresh list: a non-owning list of procedures run when the global texts
// change. Use from the user-interface thread only. The registering unit owns
// its object and unregisters it before freeing it.
//
// RegisterRefresh adds the object and runs its procedure at once, so the
// unit's copies are built from the current texts; registering nullptr or an
// object already in the list does nothing. A procedure may register or
// unregister objects while the list runs: one registered then runs only by its
// registration, one unregistered before its turn does not run. A procedure
// should not change the global texts; if it does, the list runs again once the
// current pass ends.
void RegisterRefresh(TProcedureObject *item);
void UnregisterRefresh(TProcedureObject *item);
// Runs every registered procedure in registration order.
void RunRefreshList();
