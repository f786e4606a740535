// TQVRichEdit: the rich edit whose whole content is set and read as one
// rich-text string (licence and read-me pages, the About window).
#pragma once

#include "richedit/qt/QVRichEdOLE.h"

#include <string>

// A rich edit whose lines are set and read as one string. SetRichText takes
// RTF or plain text (plain text when it is no RTF, or when PlainText is on);
// both always work on the whole content, whatever the stream mode says about
// the selection. Raises EOutOfResources when the content cannot be streamed.
class TQVRichEdit : public TQVRichEditOLE {
  Q_OBJECT
public:
  explicit TQVRichEdit(QWidget *parent = nullptr);
  virtual void SetRichText(const std::string &text);
  virtual void GetRichText(std::string &text);
  using TQVRichEditOLE::GetRichText; // the RTF of the document, whatever PlainText says
};
