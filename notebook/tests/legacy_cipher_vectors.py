#!/usr/bin/env python3
"""Known answers for the legacy data cipher, made from docs/data-cipher.md alone.

Reads the pad from the page's code block, builds each key as the page says
(pad character i, then password character i, for the first min(password
length, 223) characters), extends the text with NUL bytes to a multiple of 7
and XORs it with the key repeated. Prints the rows of the table in
NbCryptTest.cpp (LegacyKnownAnswers); run it again and paste its output there
when a vector is added. Nothing here comes from the C++ code.

    python3 notebook/tests/legacy_cipher_vectors.py [docs/data-cipher.md]
"""
import pathlib
import sys

here = pathlib.Path(__file__).resolve().parent
page = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else here.parents[1] / "docs/data-cipher.md"
text = page.read_text(encoding="utf-8")
section = text[text.index("The pad, in four lines"):]
block = section.split("```\n")[1]
pad = "".join(block.split())
assert len(pad) == 223 and pad.isalnum() and pad[0] == "C", "the page's pad is not 223 letters and digits"


def key_of(password: bytes) -> bytes:
    out = bytearray()
    for i in range(min(len(password), 223)):
        out.append(ord(pad[i]))
        out.append(password[i])
    return bytes(out)


def encipher(plain: bytes, password: bytes) -> bytes:
    key = key_of(password)
    extended = plain + b"\0" * (-len(plain) % 7)
    return bytes(b ^ key[i % len(key)] for i, b in enumerate(extended))


def c_literal(data: bytes) -> str:
    """A C++ string literal for Windows-1252 bytes, in pieces of at most 60 bytes."""
    pieces, piece = [], ""
    for i, b in enumerate(data):
        if b == 0x22 or b == 0x5C:
            piece += "\\" + chr(b)
        elif b == 0x0D:
            piece += "\\r"
        elif b == 0x0A:
            piece += "\\n"
        elif 0x20 <= b < 0x7F:
            piece += chr(b)
        else:
            # Closed right after, so a following hex digit is not taken in.
            piece += "\\x%02X" % b
            pieces.append(piece)
            piece = ""
            continue
        if len(piece) >= 60:
            pieces.append(piece)
            piece = ""
    if piece or not pieces:
        pieces.append(piece)
    return " ".join('"%s"' % p for p in pieces)


def hex_literal(data: bytes) -> str:
    h = data.hex().upper()
    return " ".join('"%s"' % h[i:i + 64] for i in range(0, len(h), 64))


# A password long enough to use every pad character (and 77 more that the key
# leaves out), and a text longer than its 446-byte key, so that each pad
# character reaches at least one byte of the cipher text.
long_password = bytes(0x21 + (i * 7) % 94 for i in range(300))
long_text = b"<!--*NB*3*--><!--*NBT*Long entry*--><!--*NBC*clBlack*-->\r\n"
line = 0
while len(long_text) < 470:
    long_text += b"Line %d of a long entry, long enough to pass the key.\r\n" % line
    line += 1

vectors = [
    ("OneLetterPassword", b"x", b"<!--*NB*1*-->\r\n"),  # 15 bytes: 21 with padding
    ("FourteenBytesNeedNoPadding", b"secret", b"<!--*NB*22*-->"),
    ("Windows1252Password", "caf\u00e9 p\u00e2t\u00e9".encode("cp1252"),
     b"<!--*NB*7*--><!--*NBT*Caf\xe9*-->\r\nUn caf\xe9, s'il vous pla\xeet.\r\n"),
    ("EveryPadCharacter", long_password, long_text),
]

for name, password, plain in vectors:
    cipher = encipher(plain, password)
    print("    {\"%s\",\n     %s,\n     %s,\n     %s}," % (
        name, c_literal(password), c_literal(plain), hex_literal(cipher)))
