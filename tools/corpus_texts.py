"""Writes the texts tools/corpus checks and prints their list for corpus_check.

corpus_texts.py MANUAL_FOLDER TEXT_FOLDER
"""
import gzip
import os
import re
import shutil
import subprocess
import sys
import unicodedata

from corpus_nkf import add_guesses

manuals, out = sys.argv[1], sys.argv[2]
listing = []


def iconv(text, encoding):
    r = subprocess.run(["iconv", "-f", "UTF-8", "-t", encoding], input=text.encode("utf-8"),
                       capture_output=True)
    return r.stdout if r.returncode == 0 else None


def iconv_each(texts, encoding):
    """Each of texts (without line breaks) in encoding, or None where iconv cannot write
    it: converted in one run, and back again to see which came through whole."""
    joined = "\n".join(texts).encode("utf-8") + b"\n"
    there = subprocess.run(["iconv", "-c", "-f", "UTF-8", "-t", encoding], input=joined,
                           capture_output=True).stdout
    back = subprocess.run(["iconv", "-c", "-f", encoding, "-t", "UTF-8"], input=there,
                          capture_output=True).stdout
    parts, returned = there.split(b"\n"), back.decode("utf-8", "replace").split("\n")
    if len(parts) != len(texts) + 1 or len(returned) != len(texts) + 1:
        return [iconv(t, encoding) for t in texts]
    return [p if r == t else None for p, r, t in zip(parts, returned, texts)]


def save(name, data):
    path = os.path.join(out, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def add(kind, name, data, text):
    path = save(name + "." + kind, data)
    reference = save(name + ".reference", b"\xef\xbb\xbf" + text.encode("utf-8"))
    listing.append([kind, path, reference])


# Half-width katakana for each full-width one (with its sound marks), as NFKC joins them.
half_width = {}
for code in range(0xFF61, 0xFFA0):
    half_width[unicodedata.normalize("NFKC", chr(code))] = chr(code)
for code in range(0xFF76, 0xFF8F):
    for mark in ("\uff9e", "\uff9f"):
        joined = unicodedata.normalize("NFKC", chr(code) + mark)
        if len(joined) == 1:
            half_width.setdefault(joined, chr(code) + mark)
half_width["\u30f4"] = "\uff73\uff9e"

pages = []
for folder, _, files in sorted(os.walk(manuals)):
    for name in sorted(files):
        path = os.path.join(folder, name)
        if os.path.islink(path) or not name.endswith(".gz"):
            continue
        pages.append((name[:-3], gzip.open(path).read().decode("utf-8")))

words, shorts = set(), set()
for name, text in pages:
    base = "page-" + name
    variants = {
        "cp932": iconv(text, "CP932"),
        "eucjp": iconv(text, "EUC-JP"),
        "iso2022jp": iconv(text, "ISO-2022-JP"),
        "utf16le": iconv(text, "UTF-16LE"),
        "utf16be": iconv(text, "UTF-16BE"),
        "utf8": text.encode("utf-8"),
    }
    for kind, data in variants.items():
        if data is None:
            continue
        add(kind, base, data, text)
        if kind.startswith("utf"):
            mark = "\ufeff".encode({"utf16le": "utf-16-le", "utf16be": "utf-16-be"}.get(kind, "utf-8"))
            add(kind + "-mark", base, mark + data, text)
    # Short texts: one word, or two, of ten characters at most.
    tokens = re.findall(r"[^\s\\.,()\[\]\"'`]+", text)
    for first, second in zip(tokens, tokens[1:] + [""]):
        for short in (first, (first + " " + second).strip()):
            if len(short) <= 10 and any(ord(c) > 0x7F for c in short):
                shorts.add(short)
    # Katakana words: a run that starts with a kana, not with the long vowel mark.
    for run in re.findall("[\u30a1-\u30fa][\u30a1-\u30fa\u30fc]+", text):
        words.add(run)

shorts = sorted(shorts)
for kind, encoding in (("cp932", "CP932"), ("eucjp", "EUC-JP"), ("utf8", "UTF-8")):
    for i, (token, data) in enumerate(zip(shorts, iconv_each(shorts, encoding))):
        if data is not None:
            add(kind + "-short", "short-%d" % i, data, token)

for i, word in enumerate(sorted(words)):
    if not all(c in half_width for c in word):
        continue
    half = "".join(half_width[c] for c in word)
    data = half.encode("cp932")
    add("cp932-word", "word-%d" % i, data, half)
    add("cp932-word-line", "word-line-%d" % i, data + b"\n", half + "\n")

# nkf's guess beside each text, when nkf is there.
if shutil.which("nkf"):
    add_guesses(listing)
print("\n".join("\t".join(row) for row in listing))
