// The user's own dictionary.
#include "spell/PersonalWords.h"

#include "foundation/QVFiles.h"
#include "foundation/QVInputFile.h"
#include "foundation/QVLimits.h"
#include "platform/Folders.h"
#include "spell/SpellCodec.h"

TPersonalWords::TPersonalWords(std::string path) : path_(std::move(path)) {}

// Every load starts from empty. An empty path or a missing file leaves an empty list and no error.
void TPersonalWords::Load() {
  words_.clear();
  index_.clear();
  loadError_ = nullptr;
  if (path_.empty() || !FileOrDirectoryExists(path_)) return;
  try {
    const std::string bytes = ReadWholeFile(path_, kQVMaxWordListSize);
    std::size_t start = 0;
    while (start < bytes.size()) {
      std::size_t end = bytes.find('\n', start);
      if (end == std::string::npos) end = bytes.size();
      std::string_view line(bytes.data() + start, end - start);
      // The CR of a CRLF ending is dropped, so files written with either ending load the same
      // words.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      std::u16string word = Utf8ToUtf16(line);
      // A line that is no UTF-8 names no word anyone can type.
      if (!word.empty() && word.find(u'\uFFFD') == std::u16string::npos &&
          index_.insert(word).second)
        words_.push_back(std::move(word));
      start = end + 1;
    }
  } catch (...) {
    words_.clear();
    index_.clear();
    loadError_ = std::current_exception();
    throw;
  }
}

bool TPersonalWords::Contains(std::u16string_view word) const {
  return index_.count(std::u16string(word)) != 0;
}

void TPersonalWords::Add(std::u16string_view word) {
  if (loadError_) std::rethrow_exception(loadError_);
  // Each word is one line of the file, so words with any line or paragraph separator are refused,
  // as are empty words and words already known.
  if (word.empty() || word.find_first_of(u"\r\n\u2028\u2029") != std::u16string_view::npos ||
      Contains(word))
    return;
  words_.emplace_back(word);
  index_.insert(words_.back());
  // With no path the word is kept in memory only.
  if (path_.empty()) return;
  try {
    std::string text;
    for (const std::u16string &w : words_)
      text += Utf16ToUtf8(w) + "\n";
    ForceDirectories(FolderOfPath(path_));
    // The whole list is rewritten on every addition, in insertion order.
    WriteFileSafely(path_, text);
  } catch (...) {
    // The new word is removed again, so memory matches what the file holds.
    index_.erase(words_.back());
    words_.pop_back();
    throw;
  }
}

std::string DefaultPersonalWordsPath() {
  const std::string data = qvos::DataHome();
  // When there is no data home the path is empty, which makes Load and Add keep words in memory
  // only.
  return data.empty() ? std::string() : data + "penwick/words.txt";
}
