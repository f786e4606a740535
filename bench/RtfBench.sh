#!/usr/bin/env bash
# Plain text of three 20 MB RTF documents, mixed Western text with lists and
# pictures, dense Cyrillic text written as \'hh bytes under \ansicpg1251 and dense
# Japanese text written as \'hh byte pairs under \ansicpg932: rtf2txt (in
# Windows-1252 and in UTF-8) against `unrtf --text` on the same files in one run.
# Goals: at least 20 times faster than unrtf and at least 200 MB/s.
# Usage: bench/RtfBench.sh   (RTF2TXT=path/to/rtf2txt to use a built binary)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QV_BUILD_DIR:-$root/build}"
if [ -z "${RTF2TXT:-}" ]; then
  "$root/scripts/bootstrap"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j2 --target rtf2txt >/dev/null
  RTF2TXT="$build/tools/rtf2txt/rtf2txt"
fi
command -v unrtf >/dev/null || { echo "unrtf is missing (scripts/bootstrap installs it)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$work" "$RTF2TXT" <<'PY'
import os, random, subprocess, sys, time
work, ours = sys.argv[1], sys.argv[2]
rng = random.Random(4)

def mixed(path):
    """Western text with formatting, lists and a picture now and then."""
    words = ["diary", "entry", "meeting", "caf\\'e9", "reminder", "address", "the", "and",
             "\\b bold\\b0", "\\i italic\\i0", "\\cf1 red\\cf0", "\\u1071?", "note", "photo",
             "\\ul link\\ulnone", "Quorvane", "\\'80 5", "tomorrow", "{\\b group}", "with"]
    parts = ["{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
             "{\\f1\\fnil\\fcharset2 Symbol;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
             "\\viewkind4\\uc1\\pard\\f0\\fs20 "]
    size, paragraphs = len(parts[0]), 0
    picture = "".join(rng.choice("0123456789abcdef") for _ in range(64 * 1024))
    picture = "\r\n".join(picture[i:i + 128] for i in range(0, len(picture), 128))
    while size < 20 * 1000 * 1000:
        if paragraphs % 400 == 399:
            p = "{\\pict\\pngblip\\picw64\\pich64\\picwgoal960\\pichgoal960\r\n" + picture + "\r\n}\\par\r\n"
        elif paragraphs % 10 == 0:
            p = ("\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}"
                 "\\fi-720\\li720 " + " ".join(rng.choice(words) for _ in range(12)) + "\\par\r\n\\pard ")
        else:
            p = " ".join(rng.choice(words) for _ in range(40)) + "\\par\r\n"
        parts.append(p)
        size += len(p)
        paragraphs += 1
    parts.append("}\r\n")
    with open(path, "w", encoding="latin-1", newline="") as f:
        f.write("".join(parts))
    return paragraphs

def dense(path, head, word, words_per_paragraph, paragraph_end):
    """20 MB of paragraphs of words from word(), a marker word in each, under head."""
    parts, size, paragraphs = [head], len(head), 0
    while size < 20 * 1000 * 1000:
        p = " ".join(word() if i != 7 else "Quorvane"
                     for i in range(words_per_paragraph)) + paragraph_end
        parts.append(p)
        size += len(p)
        paragraphs += 1
    parts.append("}\r\n")
    with open(path, "w", encoding="ascii", newline="") as f:
        f.write("".join(parts))
    return paragraphs

def cyrillic(path):
    """Russian text as WordPad writes it: every letter a \\'hh byte of code page 1251."""
    letters = [0xE0 + i for i in range(32)] + [0xC0 + i for i in range(32)]
    def word():
        return "".join("\\'%02x" % rng.choice(letters) for _ in range(rng.randint(2, 9)))
    head = ("{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}"
            "\r\n\\viewkind4\\uc1\\pard\\f0\\fs20 ")
    return dense(path, head, word, 40, ",\\par\r\n")

def japanese(path):
    """Japanese text as Word writes it: every character a lead and a trail byte of
    code page 932, each a \\'hh."""
    def word():
        return "".join("\\'82\\'%02x" % rng.randint(0x9F, 0xF1) for _ in range(rng.randint(2, 8)))
    head = ("{\\rtf1\\ansi\\ansicpg932\\deff0\\deflang1041{\\fonttbl{\\f0\\fnil\\fcharset128 "
            "\\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9;}}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20 ")
    return dense(path, head, word, 30, "\\par\r\n")

def timed(command, path, runs):
    best, out = None, None
    for _ in range(runs):
        start = time.perf_counter()
        # unrtf writes the pictures it meets into its working folder: keep them in ours.
        out = subprocess.run(command + [path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             check=True, cwd=work).stdout
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best, out

ok = True
for name, make in (("mixed Western text, lists and pictures", mixed),
                   ("dense Cyrillic text in \\'hh bytes under \\ansicpg1251", cyrillic),
                   ("dense Japanese text in \\'hh byte pairs under \\ansicpg932", japanese)):
    path = os.path.join(work, make.__name__ + ".rtf")
    paragraphs = make(path)
    mb = os.path.getsize(path) / 1e6
    unrtf_s, unrtf_text = timed(["unrtf", "--text"], path, 1)
    unrtf_count = unrtf_text.count(b"Quorvane")
    print(f"{name}: {mb:.1f} MB, {paragraphs} paragraphs")
    print(f"  unrtf --text: {unrtf_s * 1000:.0f} ms, {mb / unrtf_s:.1f} MB/s")
    for label, options in (("rtf2txt", []), ("rtf2txt --utf8", ["--utf8"])):
        ours_s, ours_text = timed([ours] + options, path, 5)
        # Both must have seen the same document: count a word that only the text holds.
        ours_count = ours_text.count(b"Quorvane")
        ratio = unrtf_s / ours_s
        good = ratio >= 20 and mb / ours_s >= 200 and ours_count == unrtf_count and ours_count > 0
        ok = ok and good
        print(f"  {label}: {ours_s * 1000:.0f} ms, {mb / ours_s:.0f} MB/s, {ratio:.1f} times unrtf "
              f"('Quorvane' {ours_count} times, unrtf {unrtf_count}) {'ok' if good else 'SHORT'}")
print("goals: >= 200 MB/s and >= 20 times unrtf --text")
print("PASS" if ok else "FAIL")
sys.exit(0 if ok else 1)
PY
