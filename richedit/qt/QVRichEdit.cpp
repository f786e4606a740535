// The rich edit whose lines are one string.
#include "richedit/qt/QVRichEdit.h"

#include "foundation/QVStream.h"

namespace {
// The lines are the whole content: a selection-only stream mode is put aside
// while they are streamed.
class TWholeContent {
public:
  explicit TWholeContent(TQVRichEdit &edit)
      : edit_(edit), mode_(unsigned(edit.property("StreamMode").toUInt())) {
    edit_.SetStreamMode(mode_ & ~unsigned(smSelection));
  }
  ~TWholeContent() { edit_.SetStreamMode(mode_); }
  TWholeContent(const TWholeContent &) = delete;
  TWholeContent &operator=(const TWholeContent &) = delete;

private:
  TQVRichEdit &edit_;
  unsigned mode_;
};
} // namespace

TQVRichEdit::TQVRichEdit(QWidget *parent) : TQVRichEditOLE(parent) {}

void TQVRichEdit::SetRichText(const std::string &text) {
  TWholeContent whole(*this);
  TMemoryStream stream;
  stream.WriteString(text);
  stream.SetPosition(0);
  clear();
  LoadFromStream(stream);
}

void TQVRichEdit::GetRichText(std::string &text) {
  TWholeContent whole(*this);
  TMemoryStream stream;
  SaveToStream(stream);
  text = stream.DataString();
}
