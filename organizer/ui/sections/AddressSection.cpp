// The address book section.
#include "organizer/ui/sections/AddressSection.h"

#include "notebook/qt/NbModule.h"
#include "organizer/core/DataFolder.h"

// With a file name the section saves and watches its folder; with a New button it can add entries.
// The list titles each entry by the "t" format.
TAddressSection::TAddressSection(const TSectionContext &context, QObject *parent)
    : TNotebookSection(context,
                       {"address", "Address", kAddressFile, "AddressRichEdit", "AddressListBox",
                        "AddressEdit", "NbAddress", "AddressFind", "t", "AddressAll", "NewAddress"},
                       new TNbModule, parent) {
  // The module is made with no parent in the initializer; setParent makes the section own it and
  // delete it.
  module_->setParent(this);
  module_->LoadDefault = true;
}
