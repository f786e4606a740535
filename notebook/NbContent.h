// The content bytes of a notebook entry: its own string, or an immutable slice
// of a file text that the entries read from that file share.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

// Reads like a const std::string. Loading a large file gives every entry a
// slice of the one buffer the file was read into, so no content is copied;
// giving an entry new content (assignment) lets go of its slice, and the
// buffer is freed with the last entry that still holds a slice of it.
class TNbContent {
public:
  TNbContent() = default;
  TNbContent(std::string text) : own_(std::move(text)) {}
  TNbContent(std::string_view text) : own_(text) {}
  TNbContent(const char *text) : own_(text) {}
  // A slice that lies inside the text kept alive by owner.
  TNbContent(std::shared_ptr<const void> owner, std::string_view slice)
      : owner_(std::move(owner)), slice_(slice) {}

  std::string_view View() const { return owner_ ? slice_ : std::string_view(own_); }
  operator std::string_view() const { return View(); }
  std::string Str() const { return std::string(View()); }
  // True while the bytes are a slice of a shared text.
  bool Shared() const { return owner_ != nullptr; }

  const char *data() const { return View().data(); }
  std::size_t size() const { return View().size(); }
  bool empty() const { return View().empty(); }
  char operator[](std::size_t index) const { return View()[index]; }

  friend bool operator==(const TNbContent &a, std::string_view b) { return a.View() == b; }

  // The text find compares against (notebook/NbFind.h), kept with the bytes it
  // was made from so that a second find need not read the RTF again. The bytes
  // of a TNbContent never change and new content is a new TNbContent without
  // it, so the kept text cannot be stale; a copy shares it with the original.
  // nullptr until KeepFindText. One object is not for use by two threads at once.
  const std::string_view *FindText() const { return findOwner_ ? &findText_ : nullptr; }
  void KeepFindText(std::string text) const {
    auto kept = std::make_shared<const std::string>(std::move(text));
    findText_ = *kept;
    findOwner_ = std::move(kept);
  }
  // Keeps a slice of a text that owner keeps alive (the file of kept texts).
  void KeepFindText(std::shared_ptr<const void> owner, std::string_view text) const {
    findText_ = text;
    findOwner_ = std::move(owner);
  }
  // Takes the kept text of another content of the same bytes (a copy made
  // earlier, whose text another thread has made meanwhile).
  void ShareFindText(const TNbContent &sameBytes) const {
    findText_ = sameBytes.findText_;
    findOwner_ = sameBytes.findOwner_;
  }

private:
  std::string own_;
  std::shared_ptr<const void> owner_;
  std::string_view slice_;
  mutable std::shared_ptr<const void> findOwner_; // keeps findText_'s bytes
  mutable std::string_view findText_;
};

std::ostream &operator<<(std::ostream &out, const TNbContent &content);
