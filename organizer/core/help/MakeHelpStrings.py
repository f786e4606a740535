#!/usr/bin/env python3
"""Turns HelpTopics.txt into the Help notebook's records, zlib-compressed.

Usage: MakeHelpStrings.py TOPICS OUTPUT
Each topic becomes two lines of the notebook's record text: the record line
with its id, title and colour, and the topic as one line of RTF (its title in
bold, then its paragraphs). Lines end in CR LF, as in the data files."""
import sys
import zlib


def topics(text):
    found = []
    for line in text.splitlines():
        if line.startswith("= "):
            found.append((line[2:].strip(), [[]]))
        elif not found:
            continue  # comments before the first topic
        elif line.strip():
            found[-1][1][-1].append(line.strip())
        elif found[-1][1][-1]:
            found[-1][1].append([])
    return [(title, [" ".join(p) for p in paras if p]) for title, paras in found]


def records(text):
    lines = []
    for number, (title, paragraphs) in enumerate(topics(text), start=1):
        if "*" in title or not paragraphs:
            sys.exit(f"topic {number} ({title!r}): a title without '*' and a body are needed")
        lines.append(f"<!--*NB*{number}*--><!--*NBT*{title}*--><!--*NBC*clBlack*-->")
        body = "\\par ".join(paragraphs)
        lines.append("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 {\\b " + title + "}\\par "
                     + body + "\\par}")
    return "".join(line + "\r\n" for line in lines)


def main():
    source, output = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8") as f:
        text = records(f.read())
    # The program's texts are Windows-1252.
    with open(output, "wb") as f:
        f.write(zlib.compress(text.encode("cp1252"), 9))


if __name__ == "__main__":
    main()
