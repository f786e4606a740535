// The user's own dictionary: the words "Add to Dictionary" keeps, one a line
// in UTF-8, in $XDG_DATA_HOME/penwick/words.txt (~/.local/share/penwick/).
// Every language's checker accepts them.
//
// The file is read whole, at most kQVMaxWordListSize bytes; a missing file is
// an empty list. Each addition writes the whole list again through a
// temporary file (SaveFileSafely), so a crash leaves the old list or the new
// one. A list that could not be read is never written over: Add raises the
// error that reading it met.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class TPersonalWords {
public:
  // path: the list's file; empty keeps the words for this session only.
  explicit TPersonalWords(std::string path);

  const std::string &Path() const { return path_; }
  // Reads the file, raising the file layer's errors (EFOpenError, EReadError
  // for a file beyond the size limit); the list is then empty.
  void Load();
  const std::vector<std::u16string> &Words() const { return words_; }
  bool Contains(std::u16string_view word) const;
  // Adds word (nothing when it is there already, empty or holds a line
  // break) and saves the list; raises when it cannot be saved, and the word
  // is then not in the list.
  void Add(std::u16string_view word);

private:
  std::string path_;
  std::vector<std::u16string> words_; // in the order they were added
  std::unordered_set<std::u16string> index_;
  std::exception_ptr loadError_;
};

// $XDG_DATA_HOME/penwick/words.txt; "" when there is no home folder.
std::string DefaultPersonalWordsPath();
