#!/usr/bin/env bash
# Our plain text of real RTF files from other programs, compared with LibreOffice's
# text of the same files. The corpus stays outside the project: it is read from
# QV_RTF_CORPUS (default ../shared/corpus/rtf/ beside the checkout), where each NAME has its
# reference NAME.ref.txt beside it; without the folder the script says so and
# succeeds, so that machines without the corpus skip it cleanly.
#
# Each file is run through `rtf2txt --utf8` with a time limit; a crash (a signal or
# an exit status other than 0) or a hang (over 10 s) is a failure of the run,
# also for files without a reference. Files with a reference get a word similarity:
#
#   normalisation, applied to both texts alike:
#   - the reference's UTF-8 byte-order mark is dropped;
#   - Unicode NFKC (full-width forms, ligatures and compatibility characters
#     become their plain forms), then case folding;
#   - invisible format characters (soft hyphen, zero-width space and joiners,
#     direction marks: Unicode category Cf) are dropped;
#   - a list number that starts a line is dropped: a number, letter or roman
#     numeral (also "1.2.", "(a)") ending in "." or ")", indented and followed
#     by white space (as LibreOffice writes list numbers out), or followed by a
#     tab (as a number written into the text, \listtext, is kept where the
#     paragraph has no list format we read). Our extractor leaves list numbers
#     to the paragraph's list format, as the editor shows them; bullets are no
#     words and need no rule;
#   - the text is cut into words: a run of letters, digits and combining marks
#     is one word, except that each Han, kana, Hangul or Thai character is a word
#     of its own (those scripts put no spaces between words); everything else
#     (white space, punctuation, symbols, bullets, line and paragraph ends, tab
#     versus space) separates words and is not compared.
#   similarity: the Dice coefficient of the two multisets of words,
#     2 * |A ∩ B| / (|A| + |B|), 1.0 when both are empty. Word order is not
#     compared (text that one side places elsewhere, a frame or a table cell, is
#     not held against it), while a wrongly decoded, missing or leaked word counts
#     once for each side.
# The run also prints the share reached without the list-number rule.
#
# Goal: at least 95% of the files with a reference reach 0.98; no crash, no hang.
# Usage: bench/RtfCorpus.sh [-v]   (-v lists every file; RTF2TXT=path/to/rtf2txt to
# use a built binary, QV_RTF_CORPUS=folder for another corpus)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QV_BUILD_DIR:-$root/build}"
corpus="${QV_RTF_CORPUS:-$root/../shared/corpus/rtf}"
if [ ! -d "$corpus" ]; then
  echo "RTF corpus not found at $corpus: skipped"
  exit 0
fi
if [ -z "${RTF2TXT:-}" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j2 --target rtf2txt >/dev/null
  RTF2TXT="$build/tools/rtf2txt/rtf2txt"
fi

python3 - "$RTF2TXT" "$corpus" "${1:-}" <<'PY'
import collections, os, re, subprocess, sys, unicodedata
tool, corpus, verbose = sys.argv[1], sys.argv[2], sys.argv[3] == "-v"
GOAL, SHARE = 0.98, 0.95

def one_char_word(c):
    o = ord(c)
    return (0x0E00 <= o <= 0x0E7F or 0x1100 <= o <= 0x11FF or 0x2E80 <= o <= 0x9FFF
            or 0xA960 <= o <= 0xA97F or 0xAC00 <= o <= 0xD7FF or 0xF900 <= o <= 0xFAFF
            or 0xFF66 <= o <= 0xFFDC or 0x20000 <= o <= 0x3FFFF)

LABEL = re.compile(r"^(?:[ \t]+(?P<a>N)[ \t]+|(?P<b>N)\t)".replace(
    "N", r"\(?(?:(?:\d{1,3}[.)])+(?:\d{1,3})?|(?:[a-z]|[ivxlcdm]{1,6})[.)])"), re.M)

def words(text, labels=True):
    text = unicodedata.normalize("NFKC", text.lstrip("\ufeff")).casefold()
    text = "".join(c for c in text if unicodedata.category(c) != "Cf")
    if labels: text = LABEL.sub("", text)
    out, word = [], []
    for c in text:
        if one_char_word(c):
            if word: out.append("".join(word)); word = []
            out.append(c)
        elif unicodedata.category(c)[0] in "LNM":
            word.append(c)
        elif word:
            out.append("".join(word)); word = []
    if word: out.append("".join(word))
    return collections.Counter(out)

def similarity(a, b):
    total = sum(a.values()) + sum(b.values())
    return 1.0 if total == 0 else 2 * sum((a & b).values()) / total

names = sorted(n for n in os.listdir(corpus)
               if not n.endswith(".ref.txt") and n != "SOURCES.md"
               and os.path.isfile(os.path.join(corpus, n)))
scored, plain, failures, rows = [], [], [], []
for name in names:
    path = os.path.join(corpus, name)
    try:
        run = subprocess.run([tool, path, "--utf8"], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, timeout=10)
    except subprocess.TimeoutExpired:
        failures.append(f"{name}: hangs (over 10 s)")
        continue
    if run.returncode != 0:
        failures.append(f"{name}: exit status {run.returncode} "
                        f"{run.stderr.decode(errors='replace').strip()}")
        continue
    ref_path = path + ".ref.txt"
    if not os.path.exists(ref_path):
        rows.append((None, name))
        continue
    with open(ref_path, encoding="utf-8", errors="replace") as f:
        ref_text = f.read()
    ours_text = run.stdout.decode("utf-8", errors="replace")
    s = similarity(words(ours_text), words(ref_text))
    plain.append(similarity(words(ours_text, False), words(ref_text, False)))
    scored.append(s)
    rows.append((s, name))

for s, name in rows:
    if s is None:
        if verbose: print(f"   -    {name} (no reference: run for crashes and hangs only)")
    elif verbose or s < GOAL:
        print(f"{s:6.4f} {name}")
for f in failures:
    print("FAIL", f)
reached = sum(s >= GOAL for s in scored)
share = reached / len(scored) if scored else 1.0
mean = sum(scored) / len(scored) if scored else 1.0
print(f"files: {len(names)}, with a reference: {len(scored)}, crashes or hangs: {len(failures)}")
print(f"similarity >= {GOAL}: {reached} of {len(scored)} ({share:.1%}; goal >= {SHARE:.0%}); "
      f"mean {mean:.4f}")
# The same without the list-number rule, to show what that rule hides.
plain_reached = sum(s >= GOAL for s in plain)
print(f"without dropping list numbers: {plain_reached} of {len(plain)} "
      f"({plain_reached / len(plain) if plain else 1:.1%})")
ok = not failures and share >= SHARE
print("PASS" if ok else "FAIL")
sys.exit(0 if ok else 1)
PY
