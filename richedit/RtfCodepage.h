// Code pages of RTF text. A document names its code page (\ansicpg, else \ansi,
// \mac, \pc, \pca), a font its own (\cpg, else its \fcharset); the bytes of text
// (\'hh and bytes above ASCII) are characters of the code page in force, one or
// several bytes each. This unit says which code page a word names and turns
// bytes into code points; the RTF reader and the plain-text extractor both
// decode through it, so that they never disagree on a character.
//
// Decoding tables are made from the C library's iconv the first time a code page
// is used (a few milliseconds for a double-byte one), then shared read-only by
// every thread. ASCII bytes are ASCII in every code page, as RTF's syntax is.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

inline constexpr int kRtfWindows1252 = 1252;
inline constexpr int kRtfUtf8 = 65001;
// Symbol fonts (\fcharset2): their bytes are glyph numbers, kept as Windows-1252
// characters as the rich edit control shows them.
inline constexpr int kRtfSymbolCodepage = 42;

// The code page of \fcharsetN: 0 for the character sets that take the
// document's code page (1, "default", and numbers that name no code page).
int RtfCharsetCodepage(int charset);

// The code page that \ansicpgN or \cpgN names; 0 (keep the one in force) for 0
// and numbers out of range.
int RtfCodepageNumber(long long number);

struct TRtfKeyword;
// The code page that a document's \ansi, \mac, \pc, \pca or \ansicpgN (value N)
// names; 0 for other words, and for numbers that name none.
int RtfDocumentCodepage(const TRtfKeyword &keyword, long long value);

// The decoding tables of one code page.
class TRtfCodepage {
public:
  // The tables of codepage; those of Windows-1252 when the C library cannot
  // convert it (Number() then says 1252). Mac Japanese, Chinese and Korean are
  // read as their Windows counterparts (932, 936, 950, 949), which they extend.
  static const TRtfCodepage &Get(int codepage);

  int Number() const { return number_; }
  // True when the bytes are Windows-1252 characters (1252 and the symbol fonts).
  bool IsWindows1252() const { return windows1252_; }
  // The number of bytes of a character that starts with byte: 1, 2 for the lead
  // byte of a double-byte code page, up to 4 in UTF-8.
  int Length(unsigned char byte) const { return length_[byte]; }
  // The character of a one-byte sequence; U+FFFD for a byte the code page lacks.
  std::uint32_t Single(unsigned char byte) const { return single_[byte]; }
  // The character of a lead and a trail byte; 0 when the pair is none.
  std::uint32_t Pair(unsigned char lead, unsigned char trail) const;

  // Single(byte) ready for output: in Windows-1252 ("?" where it lacks the
  // character), and in UTF-8 (Utf8Length bytes from Utf8).
  char SingleAnsi(unsigned char byte) const { return ansi_[byte]; }
  const char *Utf8(unsigned char byte) const { return utf8_[byte].data(); }
  std::size_t Utf8Length(unsigned char byte) const { return utf8Length_[byte]; }

  TRtfCodepage(const TRtfCodepage &) = delete;
  TRtfCodepage &operator=(const TRtfCodepage &) = delete;
  ~TRtfCodepage();

private:
  struct Row;
  TRtfCodepage() = default;
  static std::unique_ptr<TRtfCodepage> Make(int codepage);
  bool Fill(int codepage);

  int number_ = kRtfWindows1252;
  bool windows1252_ = true;
  std::array<std::uint8_t, 256> length_{};
  std::array<std::uint32_t, 256> single_{};
  std::array<char, 256> ansi_{};
  std::array<std::array<char, 4>, 256> utf8_{};
  std::array<std::uint8_t, 256> utf8Length_{};
  std::array<std::unique_ptr<Row>, 256> rows_; // per lead byte: its trail bytes
};

// Turns the text of a document into code points as it comes: bytes (joined into
// the characters of several bytes they form) and \uN units (joined into
// surrogate pairs). What cannot be joined becomes U+FFFD: a lead byte not
// followed by a byte that completes it, a broken UTF-8 sequence, a high surrogate
// not followed by a low one, a low one alone. A trail byte that does not fit its
// lead is read again on its own, so ASCII after a stray lead byte survives.
//
// Callers feed Byte and Unit with what the document holds, in order, and call
// Flush at every other token (a control word, a group's brace), so that nothing
// pending is joined across it. Each call passes the code points it completes to
// put, one at a time.
class TRtfTextDecoder {
public:
  // The code page of the bytes that follow.
  void Use(int codepage) {
    if (codepage != number_) Switch(codepage);
  }
  const TRtfCodepage &Codepage() const { return *table_; }
  bool Pending() const { return have_ != 0 || high_ != 0; }

  // A byte of text as a document holds it: line ends and other control
  // characters are no text and leave what is pending alone, a tab is a character
  // of its own, other bytes go to Byte.
  template <class Put> void Text(unsigned char byte, Put &&put) {
    if (byte >= 0x20) {
      Byte(byte, put);
    } else if (byte == '\t') {
      Flush(put);
      put('\t');
    }
  }

  template <class Put> void Byte(unsigned char byte, Put &&put) {
    if (high_ != 0) {
      high_ = 0;
      put(0xFFFD);
    }
    if (have_ != 0) {
      if (Join(byte, put)) return;
    }
    const int length = table_->Length(byte);
    if (length > 1) {
      bytes_[0] = byte;
      have_ = 1;
      need_ = static_cast<std::uint8_t>(length);
      return;
    }
    put(table_->Single(byte));
  }

  // A UTF-16 unit of \uN.
  template <class Put> void Unit(std::uint16_t unit, Put &&put) {
    if (have_ != 0) {
      have_ = 0;
      put(0xFFFD);
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      if (high_ == 0) {
        put(0xFFFD);
        return;
      }
      put(0x10000 + ((high_ - 0xD800u) << 10) + (unit - 0xDC00u));
      high_ = 0;
      return;
    }
    if (high_ != 0) put(0xFFFD);
    high_ = 0;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      high_ = unit;
      return;
    }
    put(unit);
  }

  template <class Put> void Flush(Put &&put) {
    if (have_ == 0 && high_ == 0) return;
    have_ = 0;
    high_ = 0;
    put(0xFFFD);
  }

private:
  void Switch(int codepage);
  // Adds byte to the pending sequence; false when it did not fit, after the
  // sequence was given up as U+FFFD (byte is then read on its own).
  template <class Put> bool Join(unsigned char byte, Put &&put) {
    if (table_->Number() == kRtfUtf8) {
      if ((byte & 0xC0) == 0x80) {
        bytes_[have_++] = byte;
        if (have_ < need_) return true;
        put(Utf8Sequence());
        have_ = 0;
        return true;
      }
    } else {
      const std::uint32_t cp = table_->Pair(bytes_[0], byte);
      if (cp != 0) {
        have_ = 0;
        put(cp);
        return true;
      }
    }
    have_ = 0;
    put(0xFFFD);
    return false;
  }
  std::uint32_t Utf8Sequence() const;

  const TRtfCodepage *table_ = &TRtfCodepage::Get(kRtfWindows1252);
  int number_ = kRtfWindows1252;
  std::uint16_t high_ = 0; // a high surrogate waiting for its low one
  std::uint8_t have_ = 0, need_ = 0;
  std::array<unsigned char, 4> bytes_{};
};
