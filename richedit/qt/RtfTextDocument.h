// Moves documents between the RTF model and Qt's QTextDocument, which the
// editor shows. Pictures and embedded objects keep their original bytes in
// their image formats, so they survive editing, copy and paste unchanged.
#pragma once

#include "richedit/RtfDocument.h"

class QImage;
class QTextDocument;
class QTextImageFormat;

// Properties of image formats that carry a picture or an embedded object.
namespace RtfProperty {
enum : int {
  PictureKind = 0x100100, // int: TRtfPictureKind
  PictureData,            // QByteArray: the picture's bytes
  PictureWidth,           // int: \picw
  PictureHeight,          // int: \pich
  PictureGoalWidth,       // int: \picwgoal (twips)
  PictureGoalHeight,      // int: \pichgoal (twips)
  PictureKindParam,       // int
  PictureKindWord,        // QByteArray
  ObjectRaw,              // QByteArray: the whole {\object ...} group
  ObjectClass,            // QByteArray: the object's class name
  ObjectData,             // QByteArray: \objdata bytes
  ObjectWidth,            // int twips
  ObjectHeight,           // int twips
  IsObject,               // bool
  AutoLink,               // bool: a link found by the editor, not stored as a field
  Protected,              // bool
  NumberingBullet,        // QByteArray UTF-8
  NumberingIndent,        // int twips
  PictureScaleX,          // int percent
  PictureScaleY,          // int percent
  NumberingStart,         // int: the list's first number
  AutoLinkColor,          // QBrush: the text's colour before it became a link
  AutoLinkUnderline,      // bool: the text's underline before it became a link
};
}

// Twips per pixel at 96 pixels per inch.
inline constexpr int kTwipsPerPixel = 15;

void RtfToTextDocument(const TRtfDocument &rtf, QTextDocument &document);
TRtfDocument TextDocumentToRtf(const QTextDocument &document);

// The image shown for a picture: decoded PNG, JPEG or bitmap; a framed
// placeholder for formats that cannot be drawn here.
QImage RtfPictureImage(const TRtfPicture &picture);
// The icon shown for an embedded object without a picture of its own.
QImage RtfObjectIcon(const std::string &className);
