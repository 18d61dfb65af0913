#!/usr/bin/python3
"""Asks norvale over the AT-SPI bus what a screen reader asks of its text boxes: for every
box, every offset from 0 to the end and every boundary type, the text at, before and after
the offset, and the attribute run there. Each answer must come within 100 ms; the text at
the offset must be the item written out below, and the run must cover the whole text.
Exits 1 at the first wrong answer.
    text_at_offset.py
"""
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# The boundary types are what Orca 43 asks with, deprecated or not.
warnings.filterwarnings("ignore", category=DeprecationWarning)
B = Atspi.TextBoundaryType
kinds = {"char": [B.CHAR], "word": [B.WORD_START, B.WORD_END],
         "sentence": [B.SENTENCE_START, B.SENTENCE_END], "line": [B.LINE_START, B.LINE_END]}

# Texts put into the boxes, each with its words and sentences as Qt's text segmentation
# splits it: spaces and marks are items of their own between words (the dot of a file's
# ending too), and each kanji and hiragana is a word of its own (there is no dictionary of
# Japanese words).
title = "Two words. 日本語の題です。 End"
path_in = "/tmp/x/memo.txt"
path_out = "/tmp/x/memo 2.htm"
texts = {
    "タイトル": (title,
              {"word": ["Two", " ", "words", ".", " ", "日", "本", "語", "の", "題", "で", "す", "。",
                        " ", "End"],
               "sentence": ["Two words. ", "日本語の題です。 ", "End"]}),
    "背景色": ("CCCC99", {"word": ["CCCC99"], "sentence": ["CCCC99"]}),
    "テキスト色": ("330033", {"word": ["330033"], "sentence": ["330033"]}),
    "リンク色": ("", {"word": [], "sentence": []}),
    "既読リンク色": ("336666", {"word": ["336666"], "sentence": ["336666"]}),
    "アクティブリンク色": ("9F", {"word": ["9F"], "sentence": ["9F"]}),
    "読み込みファイル": (path_in,
                 {"word": ["/", "tmp", "/", "x", "/", "memo", ".", "txt"], "sentence": [path_in]}),
    "書き出しファイル": (path_out,
                 {"word": ["/", "tmp", "/", "x", "/", "memo", " ", "2", ".", "htm"],
                  "sentence": [path_out]}),
}


def fail(text):
    print(f"text_at_offset: {text}", file=sys.stderr)
    sys.exit(1)


def application():
    for _ in range(100):
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == "norvale" and app.get_child_count() > 0:
                return app
        time.sleep(0.1)
    fail("norvale is not on the accessibility bus")


def boxes(node, found):
    if node.get_role() == Atspi.Role.TEXT:
        found[node.get_name()] = node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            boxes(child, found)
    return found


def expected_items(text, kind, split):
    """The items of kind as [start, end) ranges, in order."""
    if kind == "char":
        return [(i, i + 1) for i in range(len(text))]
    if kind == "line":
        return [(0, len(text))]
    ranges, at = [], 0
    for piece in split[kind]:
        ranges.append((at, at + len(piece)))
        at += len(piece)
    if at != len(text):
        sys.exit(f"text_at_offset: the {kind}s written for {text!r} do not make it up")
    return ranges


def expected_at(text, kind, split, offset):
    """The item holding the character at offset; at the end the last one, no character."""
    if not text:
        return (0, 0)
    if kind == "char" and offset == len(text):
        return (offset, offset)
    probe = min(offset, len(text) - 1)
    return next(r for r in expected_items(text, kind, split) if r[0] <= probe < r[1])


def timed(name, call):
    start = time.monotonic()
    try:
        answer = call()
    except GLib.Error as error:
        fail(f"{name}: no answer ({error.message})")
    took = time.monotonic() - start
    if took > 0.1:
        fail(f"{name}: answered after {took * 1000:.0f} ms")
    return answer, took


def main():
    found = boxes(application(), {})
    if sorted(found) != sorted(texts):
        fail(f"the text boxes are {sorted(found)}")
    calls, slowest = 0, 0.0
    for name, (text, split) in texts.items():
        box = found[name]
        Atspi.EditableText.set_text_contents(box, text)
        held = Atspi.Text.get_text(box, 0, Atspi.Text.get_character_count(box))
        if held != text:
            fail(f"{name}: holds {held!r}, not {text!r}")
        for offset in range(len(text) + 1):
            for kind, types in kinds.items():
                want = expected_at(text, kind, split, offset)
                for boundary in types:
                    where = f"{name} {text!r} at {offset}, {boundary.value_nick}"
                    got, took = timed(where, lambda: Atspi.Text.get_text_at_offset(
                        box, offset, boundary))
                    slowest = max(slowest, took)
                    if (got.start_offset, got.end_offset) != want:
                        fail(f"{where}: ({got.start_offset}, {got.end_offset}) "
                             f"{got.content!r}, expected {want}")
                    if got.content != text[want[0]:want[1]]:
                        fail(f"{where}: says {got.content!r}")
                    before, took = timed(where + " before", lambda: Atspi.Text.get_text_before_offset(
                        box, offset, boundary))
                    after, took2 = timed(where + " after", lambda: Atspi.Text.get_text_after_offset(
                        box, offset, boundary))
                    slowest = max(slowest, took, took2)
                    if want[0] > 0 and before.end_offset != want[0]:
                        fail(f"{where}: the item before ends at {before.end_offset}")
                    if want[1] < len(text) and after.start_offset != want[1]:
                        fail(f"{where}: the item after starts at {after.start_offset}")
                    calls += 3
            run, took = timed(f"{name} run at {offset}",
                              lambda: Atspi.Text.get_attribute_run(box, offset, False))
            slowest = max(slowest, took)
            if offset < len(text) and tuple(run[1:]) != (0, len(text)):
                fail(f"{name} {text!r}: the attribute run at {offset} is {tuple(run[1:])}, "
                     "not the whole text")
            calls += 1
    print(f"text_at_offset: {calls} answers from {len(texts)} boxes, every offset and "
          f"boundary right, the slowest in {slowest * 1000:.1f} ms")


if __name__ == "__main__":
    main()
