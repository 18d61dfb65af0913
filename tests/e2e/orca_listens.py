#!/usr/bin/python3
"""Uses norvale from the keyboard (xdotool) with the Orca screen reader running, and checks
what Orca says, read from the SPEECH OUTPUT lines of its debug file: the start, every Tab
stop (values whole, empty boxes named), an option group, the palette, Ctrl+Right at the end
of a box, a conversion with its progress dialog and done prompt, and where the focus is
after it. Exits 1 at the first utterance that does not come.
    orca_listens.py ORCA_DEBUG_FILE BIG_TEXT PAGE [--record]
--record: goes on past what is missing and prints everything said, step by step.
"""
import re
import subprocess
import sys
import time

# A line of the debug file starts with the time; an utterance of several lines goes on in
# lines indented under it.
entry_start = re.compile(r"^\d\d:\d\d:\d\d\.\d+ - ")
said_entry = re.compile(r" - SPEECH OUTPUT: '(.*)'(?: voice=\S+)?\s*\{[^{}]*\}\s*$", re.DOTALL)


class orca_log:
    def __init__(self, path, record):
        self.path = path
        self.record = record
        self.seen = 0  # utterances read so far
        self.utterances = []
        self.missing = []

    def read(self):
        entries = []
        with open(self.path, encoding="utf-8", errors="replace") as log:
            for line in log:
                line = line.rstrip("\n")
                if entry_start.match(line) or not entries:
                    entries.append(line)
                else:
                    entries[-1] += "\n" + line.strip()
        self.utterances = [m.group(1) for m in map(said_entry.search, entries) if m]

    def since(self, mark):
        self.read()
        return self.utterances[mark:]

    def mark(self):
        self.read()
        return len(self.utterances)

    def wait_for(self, mark, expected, seconds=15):
        """Waits until, after mark, Orca has said each of expected in order; returns the
        mark after the last of them."""
        end = time.monotonic() + seconds
        while True:
            heard = self.since(mark)
            at, position = 0, 0
            while at < len(expected) and position < len(heard):
                if heard[position] == expected[at]:
                    at += 1
                position += 1
            if at == len(expected):
                return mark + position
            if time.monotonic() > end:
                return self.fail(f"not said: {expected[at]!r}; said since: {heard}", mark)
            time.sleep(0.05)

    def fail(self, text, mark):
        if not self.record:
            print(f"orca_listens: {text}", file=sys.stderr)
            sys.exit(1)
        self.missing.append(text)
        return self.mark()


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "80", *keys], check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)


def main():
    log = orca_log(sys.argv[1], "--record" in sys.argv)
    big_text, page = sys.argv[2], sys.argv[3]
    steps = []

    def step(name, keys, expected, absent=(), mark=None):
        mark = log.mark() if mark is None else mark
        if keys:
            key(*keys)
        after = log.wait_for(mark, expected)
        heard = log.since(mark)[: after - mark]
        for wrong in absent:
            if wrong in heard:
                log.fail(f"{name}: said {wrong!r}: {heard}", mark)
        steps.append((name, log.since(mark)))

    step("start", [], ["TEXT→HTMLの変換をしてみます frame.", "一行目を使う check box not checked."], mark=0)
    stops = [
        (["タイトル text."], []),
        (["背景色 text.", "CCCC99 selected."], []),
        (["テキスト色 text.", "330033 selected."], []),
        (["リンク色 text.", "003333 selected."], []),
        (["既読リンク色 text.", "336666 selected."], []),
        (["アクティブリンク色 text.", "99FFFF selected."], []),
        (["テキストの改行の扱い panel.", "<br>", "selected radio button"], []),
        (["HTMLタイプ panel.", "HTML 4.01.", "selected radio button"], []),
        (["読み込みファイル text."], []),
        (["参照... push button."], []),
        (["書き出しファイル text."], []),
        (["変換を開始します push button."], []),
        (["終了します push button."], []),
        (["<、>、& を文字として表示する check box not checked."], []),
        (["ルビ記法を変換する（｜漢字《かんじ》） check box not checked."], []),
        (["一行目を使う check box not checked."], []),
    ]
    for expected, _ in stops:
        step(f"Tab to {expected[0]}", ["Tab"], expected)

    # An option group: the arrows move the choice within it, and back.
    step("Tab, Tab to the colour boxes", ["Tab", "Tab"], ["背景色 text.", "CCCC99 selected."])
    for _ in range(4):
        key("Tab")
    step("Tab to the line breaks", ["Tab"], ["テキストの改行の扱い panel.", "<br>"])
    step("Down in the group", ["Down"], ["<pre>"])
    step("Up in the group", ["Up"], ["<br>"])

    # The palette: the colour on opening, one move, and the value after a choice, whole.
    for _ in range(4):
        key("shift+Tab")
    step("back to 背景色", ["shift+Tab"], ["背景色 text.", "CCCC99 selected."])
    step("palette opens", ["alt+Down"], ["色選択しましょう dialog.", "CCCC99."])
    step("palette moves right", ["Right"], ["FFCC99."])
    step("palette chooses", ["Return"], ["背景色 text.", "FFCC99."])
    step("the code back", ["ctrl+a"], [])
    type_text("CCCC99")

    # The files of the conversion, typed into the empty boxes.
    for _ in range(6):
        key("Tab")
    step("Tab to 読み込みファイル", ["Tab"], ["読み込みファイル text."])
    type_text(big_text)
    key("Tab")
    step("Tab to 書き出しファイル", ["Tab"], ["書き出しファイル text."])
    type_text(page)

    # The conversion: the dialog says what it does and when it saves; the done prompt;
    # then the focus is back on the button, with nothing else said on the way.
    step("Tab to 変換を開始します", ["Tab"], ["変換を開始します push button."])
    step("conversion runs", ["Return"],
         ["norvale dialog 「big.txt」をHTMLにしています…", "キャンセル push button."],
         absent=["一行目を使う check box not checked."])
    step("page is saved", [], ["norvale dialog ページを保存しています…"])
    step("done prompt", [],
         ["alert norvale.", "終了したようです。書き出しファイルをご確認いただけますか？"],
         absent=["一行目を使う check box not checked."])
    step("after the prompt", ["Return"], ["変換を開始します push button."],
         absent=["一行目を使う check box not checked."])

    # Once more over the page just written: the question, and after its Yes the same end.
    step("convert again", ["Return"],
         ["alert どうする？", "書き出しファイルと同じ名前のファイルがあります。\n上書きしてよろしいですか？"])
    step("replace the page", ["y"],
         ["norvale dialog 「big.txt」をHTMLにしています…", "alert norvale.",
          "終了したようです。書き出しファイルをご確認いただけますか？"],
         absent=["一行目を使う check box not checked."])
    step("after the second prompt", ["Return"], ["変換を開始します push button."],
         absent=["一行目を使う check box not checked."])

    # Ctrl+Right at the end of a box asks Orca's word at the end: the program answers, and
    # the next Tab is said.
    for _ in range(9):
        key("shift+Tab")
    step("back to 背景色 once more", ["shift+Tab"], ["背景色 text.", "CCCC99 selected."])
    step("End", ["End"], [])
    step("Ctrl+Right at the end", ["ctrl+Right"], [])
    step("Ctrl+Left", ["ctrl+Left"], ["CCCC99"])
    step("Tab after it", ["Tab"], ["テキスト色 text.", "330033 selected."])

    if log.record:
        for name, heard in steps:
            print(f"== {name}")
            for line in heard:
                print(f"   {line}")
        for text in log.missing:
            print(f"MISSING: {text}")
    print(f"orca_listens: {len(steps)} steps said as expected" if not log.missing
          else f"orca_listens: {len(log.missing)} steps not said as expected")
    sys.exit(1 if log.missing else 0)


if __name__ == "__main__":
    main()
