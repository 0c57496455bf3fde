#!/usr/bin/env python3
"""Generates src/Data/chinesepinyindata.cpp: the pinyin initials of U+4E00..U+9FA5
and the toneless syllables of the GB2312 Chinese characters.

Source: Unihan_Readings.txt of the Unicode Character Database (Unihan), as shipped
by Debian's "unicode-data" package (/usr/share/unicode/Unihan_Readings.txt.bz2),
under the Unicode License (Unicode, Inc. License Agreement - Data Files and
Software, https://www.unicode.org/copyright.html). GB2312 codes come from
Python's own "gb2312" codec.

Usage:
  apt-get install unicode-data      # or: apt-get download unicode-data && dpkg -x ...
  tools/gen_pinyin_tables.py [path/to/Unihan_Readings.txt[.bz2]] > src/Data/chinesepinyindata.cpp

Level 1 of GB2312 is ordered by pinyin, so each of its syllables must own one
contiguous run of codes. Unihan's preferred reading (kMandarin) does not always
name the reading a character is filed under, so the runs are chosen as the
non-decreasing syllable sequence that agrees with the most preferred readings,
falling back to the character's other dictionary readings where needed.
"""

import bz2
import sys
import unicodedata

READING_FIELDS = ("kMandarin", "kHanyuPinyin", "kXHC1983", "kTGHZ2013", "kHanyuPinlu")

# Unit characters that Unihan gives no Mandarin reading; each is read as the
# two syllables of its parts (10 grams "shike", 100 grams "baike", ...), so the
# initial is that of the first syllable.
FIRST_LETTER_OVERRIDES = {
    0x5159: "S",  # shike
    0x5161: "B",  # baike
    0x55E7: "J",  # jialun, gallon
    0x74E7: "S",  # shiwa
    0x74F0: "F",  # fenwa
    0x74F1: "M",  # maowa
    0x7505: "L",  # liwa
}


def open_readings(path):
    if path.endswith(".bz2"):
        return bz2.open(path, "rt", encoding="utf-8")
    return open(path, encoding="utf-8")


def load(path):
    data = {}
    version = "unknown"
    with open_readings(path) as f:
        for line in f:
            if line.startswith("# Unicode version:"):
                version = line.split(":", 1)[1].strip()
            if line.startswith("#") or not line.strip():
                continue
            cp, field, value = line.rstrip("\n").split("\t", 2)
            data.setdefault(int(cp[2:], 16), {})[field] = value
    return data, version


def plain(reading):
    """Toneless reading: returns (spelling in upper case with u for u-umlaut, umlaut flag)."""
    reading = reading.strip().lower()
    umlaut = "\u00fc" in unicodedata.normalize("NFC", reading) or "v" in reading
    decomposed = unicodedata.normalize("NFD", reading)
    letters = "".join(c for c in decomposed if "a" <= c <= "z")
    letters = letters.replace("v", "u")
    return letters.upper(), umlaut


def readings_of(entry):
    """All readings of a character, the preferred (zh-Hans) one first."""
    out = []
    for field in READING_FIELDS:
        value = entry.get(field)
        if not value:
            continue
        for item in value.split():
            if ":" in item:          # "10004.030:san,shen"
                item = item.split(":", 1)[1]
            if "(" in item:          # "san(3030)"
                item = item.split("(", 1)[0]
            for r in item.split(","):
                p = plain(r)
                if p[0] and p not in out:
                    out.append(p)
    return out


def gb_char(hi, lo):
    try:
        return bytes([hi, lo]).decode("gb2312")
    except UnicodeDecodeError:
        return None


def level1_assignment(data):
    """code -> syllable key for 1601..5589, non-decreasing in pinyin order."""
    codes, chars = [], []
    for zone in range(16, 56):
        for pos in range(1, 95):
            code = zone * 100 + pos
            if code > 5589:
                break
            ch = gb_char(zone + 160, pos + 160)
            assert ch is not None, code
            codes.append(code)
            chars.append(ch)
    options = [readings_of(data.get(ord(c), {})) for c in chars]
    keys = sorted({r for opts in options for r in opts})
    index = {k: i for i, k in enumerate(keys)}
    n, s = len(chars), len(keys)
    big = 1000

    def cost(i, k):
        opts = options[i]
        if not opts:
            return big
        if opts[0] == keys[k]:
            return 0
        return 1 if keys[k] in opts else big

    # best[k]: least cost of chars 0..i with char i on key k; prefix minimum
    # over keys keeps the sequence non-decreasing.
    back = []
    best = [cost(0, k) for k in range(s)]
    for i in range(1, n):
        prefix, arg = [], []
        m, a = None, 0
        for k in range(s):
            if m is None or best[k] < m:
                m, a = best[k], k
            prefix.append(m)
            arg.append(a)
        back.append(arg)
        best = [prefix[k] + cost(i, k) for k in range(s)]
    k = min(range(s), key=lambda j: best[j])
    total = best[k]
    chosen = [0] * n
    for i in range(n - 1, -1, -1):
        chosen[i] = k
        if i:
            k = back[i - 1][k]
    if total >= big:
        sys.exit("level 1: a character has no usable reading")
    return [(codes[i], keys[chosen[i]][0]) for i in range(n)], total


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode/Unihan_Readings.txt.bz2"
    data, version = load(path)

    letters = []
    for cp in range(0x4E00, 0x9FA6):
        entry = data.get(cp, {})
        opts = readings_of(entry)
        if cp in FIRST_LETTER_OVERRIDES:
            letters.append(FIRST_LETTER_OVERRIDES[cp])
        elif opts:
            letters.append(opts[0][0][0])
        elif entry.get("kCantonese"):
            # No Mandarin reading at all: the Cantonese initial is the only hint.
            letters.append(entry["kCantonese"][0].upper())
        else:
            sys.exit("no reading for U+%04X" % cp)
    assert len(letters) == 20902 and all("A" <= c <= "Z" for c in letters)

    level1, changed = level1_assignment(data)
    runs = []
    for code, syl in level1:
        if not runs or runs[-1][1] != syl:
            runs.append((code, syl))
    run_syllables = [syl for _, syl in runs]
    if len(run_syllables) != len(set(run_syllables)):
        sys.exit("level 1: a syllable owns two runs")

    level2 = {}
    for zone in range(56, 88):
        for pos in range(1, 95):
            ch = gb_char(zone + 160, pos + 160)
            if ch is None:
                continue
            opts = readings_of(data.get(ord(ch), {}))
            if opts:
                level2[zone * 100 + pos] = opts[0][0]

    syllables = sorted(set(run_syllables) | set(level2.values()))
    sindex = {s: i for i, s in enumerate(syllables)}

    out = sys.stdout
    out.write("// Generated by tools/gen_pinyin_tables.py; do not edit.\n")
    out.write("// Source: Unihan_Readings.txt of the Unicode Character Database %s (Debian\n"
              % version)
    out.write("// package")
    out.write(" \"unicode-data\"), Copyright Unicode, Inc., under the Unicode License\n")
    out.write("// (https://www.unicode.org/copyright.html). GB2312 codes from Python's codec.\n")
    out.write("// Level 1: %d runs (%d characters placed by a secondary reading);\n"
              % (len(runs), changed))
    out.write("// level 2: %d entries; %d syllables.\n\n" % (len(level2), len(syllables)))
    out.write('#include "chinesepinyindata.h"\n\nnamespace PinyinData {\n\n')
    out.write("const char firstLetters[] =\n")
    text = "".join(letters)
    for i in range(0, len(text), 100):
        out.write('    "%s"\n' % text[i:i + 100])
    out.write("    ;\n\n")
    out.write("const char *const syllables[] = {\n")
    for i in range(0, len(syllables), 8):
        out.write("    " + " ".join('"%s",' % s for s in syllables[i:i + 8]) + "\n")
    out.write("};\nconst int syllableCount = %d;\n\n" % len(syllables))
    out.write("const Level1Run level1Runs[] = {\n")
    for i in range(0, len(runs), 6):
        out.write("    " + " ".join("{%d, %d}," % (c, sindex[s]) for c, s in runs[i:i + 6]) + "\n")
    out.write("};\nconst int level1RunCount = %d;\n\n" % len(runs))
    out.write("const quint16 level2[level2Size] = {\n")
    row = []
    for code in range(5601, 8795):
        row.append(str(sindex[level2[code]]) if code in level2 else "noSyllable")
        if len(row) == 12:
            out.write("    " + ", ".join(row) + ",\n")
            row = []
    if row:
        out.write("    " + ", ".join(row) + ",\n")
    out.write("};\n\n} // namespace PinyinData\n")


if __name__ == "__main__":
    main()
