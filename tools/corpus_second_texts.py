"""Writes the texts of the second corpus and prints their list for corpus_check, with nkf's
guess for each.

corpus_second_texts.py TREE TEXT_FOLDER

TREE holds the unpacked Debian packages: prose (the Debian reference in Japanese), a
dictionary of words (mecab's ipadic), one of readings (SKK's), one of kanji (kanjidic) and
a program's documentation (lv). Kinds: ENCODING-LENGTH, the length one of text (a piece of
a few kilobytes), line (one line of Japanese alone, no ASCII and no line break), short (one
or two words), plus katakana (half-width katakana words), windows (NEC's and IBM's
characters, in the encodings Windows writes them in) and ascii-start (300 KiB of ASCII
before the Japanese).
"""
import html
import os
import random
import re
import subprocess
import sys
import unicodedata

from corpus_nkf import add_guesses

tree, out = sys.argv[1], sys.argv[2]
random.seed(29)
listing = []


def read(path, encoding):
    with open(os.path.join(tree, path), "rb") as f:
        return f.read().decode(encoding, "replace")


def save(name, data):
    path = os.path.join(out, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def add(kind, name, data, text):
    path = save(name + "." + kind, data)
    reference = save(name + ".reference", b"\xef\xbb\xbf" + text.encode("utf-8"))
    listing.append([kind, path, reference])


def iconv(text, encoding):
    r = subprocess.run(["iconv", "-f", "UTF-8", "-t", encoding], input=text.encode("utf-8"),
                       capture_output=True)
    return r.stdout if r.returncode == 0 else None


# Texts as the programs write them: glibc's iconv for the standard encodings.
def encodings(text):
    made = {
        "cp932": iconv(text, "CP932"),
        "eucjp": iconv(text, "EUC-JP"),
        "iso2022jp": iconv(text, "ISO-2022-JP"),
        "utf8": text.encode("utf-8"),
        "utf8mark": b"\xef\xbb\xbf" + text.encode("utf-8"),
        "utf16le": text.encode("utf-16-le"),
        "utf16be": text.encode("utf-16-be"),
        "utf16lemark": b"\xff\xfe" + text.encode("utf-16-le"),
        "utf32le": text.encode("utf-32-le"),
        "utf32bemark": b"\x00\x00\xfe\xff" + text.encode("utf-32-be"),
    }
    return {k: v for k, v in made.items() if v is not None}


def kind_name(encoding):
    # The list's kinds start with the encoding corpus_check knows; the mark follows.
    return encoding.replace("mark", "") + ("-mark" if encoding.endswith("mark") else "")


# Prose: the Debian reference's paragraphs, without markup.
prose = []
folder = "usr/share/debian-reference"
for name in sorted(os.listdir(os.path.join(tree, folder))):
    if name.endswith(".ja.html"):
        page = read(os.path.join(folder, name), "utf-8")
        for p in re.findall(r"<p>(.*?)</p>", page, re.S):
            p = html.unescape(re.sub(r"<[^>]+>", "", p))
            p = re.sub(r"\s+", " ", p).strip()
            if re.search("[\u3040-\u30ff]", p):
                prose.append(p)

# Dictionaries, in EUC-JP in the packages.
skk = [l for l in read("usr/share/skk/SKK-JISYO.L", "euc-jp").splitlines() if not l.startswith(";")]
ipadic = []
for name in ("Noun.csv", "Noun.proper.csv", "Verb.csv", "Adj.csv", "Noun.place.csv"):
    ipadic += read(os.path.join("usr/share/mecab/dic/ipadic", name), "euc-jp").splitlines()
kanji = [l for l in read("usr/share/edict/kanjidic", "euc-jp").splitlines() if not l.startswith("#")]
manual = read("usr/share/doc/lv/index.html", "iso-2022-jp") if os.path.exists(
    os.path.join(tree, "usr/share/doc/lv/index.html")) else ""
manual = html.unescape(re.sub(r"<[^>]+>", "", manual))

# Pieces of a few kilobytes: prose, dictionary lines, the manual.
pieces = []
for i in range(0, min(len(prose), 1200), 12):
    pieces.append("\n".join(prose[i:i + 12]) + "\n")
for source in (skk, ipadic, kanji):
    for _ in range(25):
        at = random.randrange(0, len(source) - 40)
        pieces.append("\n".join(source[at:at + 40]) + "\n")
if manual.strip():
    pieces.append(manual)
for i, text in enumerate(pieces):
    for encoding, data in encodings(text).items():
        add(kind_name(encoding) + "-text", "text-%d" % i, data, text)

# Lines of Japanese alone: no ASCII, no line break.
lines = set()
for p in prose:
    for run in re.findall("[\u3000-\u30ff\u4e00-\u9fff\uff01-\uff5e]{6,60}", p):
        lines.add(run)
lines = sorted(lines)
random.shuffle(lines)
for i, text in enumerate(lines[:250]):
    for encoding, data in encodings(text).items():
        add(kind_name(encoding) + "-line", "line-%d" % i, data, text)

# Short texts: a word or two of the dictionary, kanji alone or with kana, some after ASCII.
words = [l.split(",")[0] for l in ipadic]
kanji_words = [w for w in words if re.fullmatch("[\u4e00-\u9fff]{1,4}", w)]
kana_words = [w for w in words if re.fullmatch("[\u3040-\u309f\u4e00-\u9fff]{2,6}", w)]
shorts = set(random.sample(kanji_words, 300) + random.sample(kana_words, 200))
shorts |= {"%s %s" % pair for pair in zip(random.sample(kanji_words, 50), random.sample(kanji_words, 50))}
shorts |= {".SH \"%s\"" % w for w in random.sample(kanji_words, 50)}
for i, text in enumerate(sorted(shorts)):
    for encoding in ("cp932", "eucjp", "utf8", "utf16le", "iso2022jp"):
        data = encodings(text).get(encoding)
        if data is not None:
            add(kind_name(encoding) + "-short", "short-%d" % i, data, text)

# Half-width katakana: the dictionary's katakana words, in code page 932 and EUC-JP.
half = {}
for code in range(0xFF61, 0xFFA0):
    half[unicodedata.normalize("NFKC", chr(code))] = chr(code)
for code in range(0xFF76, 0xFF8F):
    for mark in ("\uff9e", "\uff9f"):
        joined = unicodedata.normalize("NFKC", chr(code) + mark)
        if len(joined) == 1:
            half.setdefault(joined, chr(code) + mark)
katakana = sorted({w for w in words if re.fullmatch("[\u30a1-\u30f3][\u30a1-\u30f3\u30fc]+", w)
                   and all(c in half for c in w)})
for i, word in enumerate(random.sample(katakana, 300)):
    text = "".join(half[c] for c in word)
    add("cp932-katakana", "katakana-%d" % i, text.encode("cp932"), text)
    add("eucjp-katakana", "katakana-%d" % i, iconv(text, "EUC-JP"), text)
    add("eucjp-katakana-line", "katakana-line-%d" % i, iconv(text + "\n", "EUC-JP"), text + "\n")

# NEC's row 13 and the IBM kanji, as Windows writes them: code page 932, EUC-JP as code
# page 51932 (rows 13 and 89 to 92), eucJP-ms (iconv), ISO-2022-JP with the same rows.
windows_chars = "①②⑩ⅠⅣ㈱㈲№℡髙﨑德"


def cp51932(text):
    out = bytearray()
    sjis = text.encode("cp932")  # Python writes the IBM kanji in the NEC-selected rows
    i = 0
    while i < len(sjis):
        b = sjis[i]
        if b < 0x80:
            out.append(b)
            i += 1
            continue
        t = sjis[i + 1]
        row = (b - (0x81 if b < 0xA0 else 0xC1)) * 2 + 1
        cell = t - (0x3F if t < 0x7F else 0x40)
        if t >= 0x9F:
            row, cell = row + 1, t - 0x9E
        out += bytes([0xA0 + row, 0xA0 + cell])
        i += 2
    return bytes(out)


def jis_from_euc(euc):
    out, inside = bytearray(), False
    i = 0
    while i < len(euc):
        b = euc[i]
        if (b >= 0x80) != inside:
            out += b"\x1b$B" if b >= 0x80 else b"\x1b(B"
            inside = b >= 0x80
        if b >= 0x80:
            out += bytes([euc[i] & 0x7F, euc[i + 1] & 0x7F])
            i += 2
        else:
            out.append(b)
            i += 1
    if inside:
        out += b"\x1b(B"
    return bytes(out)


for i, p in enumerate(prose[:120]):
    at = random.randrange(0, len(p) + 1)
    text = p[:at] + "".join(random.sample(windows_chars, 3)) + p[at:] + "\n"
    try:
        sjis = text.encode("cp932")
    except UnicodeEncodeError:
        continue
    add("cp932-windows", "windows-%d" % i, sjis, text)
    euc = cp51932(text)
    add("eucjp-windows", "windows-%d" % i, euc, text)
    add("iso2022jp-windows", "windows-%d" % i, jis_from_euc(euc), text)
    ms = iconv(text, "EUC-JP-MS")
    if ms is not None:
        add("eucjp-windows-ms", "windows-ms-%d" % i, ms, text)

# Long ASCII starts: 300 KiB of ASCII lines, then a piece of Japanese.
start = ("A line of ASCII that goes on for a while before the text itself begins.\n" * 4300)
for i, text in enumerate(pieces[:12]):
    whole = start + text
    for encoding in ("cp932", "eucjp", "iso2022jp", "utf8"):
        data = encodings(whole).get(encoding)
        if data is not None:
            add(kind_name(encoding) + "-ascii-start", "ascii-start-%d" % i, data, whole)

# nkf's guess beside each text.
add_guesses(listing)
print("\n".join("\t".join(row) for row in listing))
