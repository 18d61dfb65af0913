#!/usr/bin/python3
"""Uses norvale from the keyboard (xdotool) and checks what a screen reader is told over
the AT-SPI bus: the roles of the window and its option groups, a focus event for every Tab
stop in screen order, the palette's marker on every move, and the one focus event after
the colour boxes' leave prompt. Exits 1 at the first thing that is wrong.
    screen_reader.py
"""
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

focused = []  # the names of the controls the screen reader is told get the focus


def on_event(event):
    if event.detail1 != 1:
        return
    try:
        focused.append(event.source.get_name())
    except GLib.Error:
        focused.append("?")


def pump(seconds):
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        time.sleep(0.01)


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "60", *keys], check=True)
    pump(0.1)


def fail(text):
    print(f"screen_reader: {text}", file=sys.stderr)
    sys.exit(1)


def application():
    for _ in range(100):
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == "norvale" and app.get_child_count() > 0:
                return app
        pump(0.1)
    fail("norvale is not on the accessibility bus")


def find(node, role, name):
    if node.get_role() == role and node.get_name() == name:
        return node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            hit = find(child, role, name)
            if hit:
                return hit
    return None


def all_of(node):
    yield node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from all_of(child)


def check_prompt(app):
    """The prompt's icon is named by its kind, and only a button reports the focus."""
    end = time.monotonic() + 5
    while time.monotonic() < end and not any(
            app.get_child_at_index(i).get_role() == Atspi.Role.ALERT
            for i in range(app.get_child_count())):
        pump(0.05)
    pump(0.2)
    for i in range(app.get_child_count()):
        prompt = app.get_child_at_index(i)
        if prompt.get_role() != Atspi.Role.ALERT:
            continue
        if not find(prompt, Atspi.Role.IMAGE, "質問"):
            fail("the prompt's question icon is not named 質問")
        holders = [n.get_role_name() for n in all_of(prompt)
                   if n.get_state_set().contains(Atspi.StateType.FOCUSED)]
        if holders != ["push button"]:
            fail(f"in the prompt, these report the focus: {holders}")
        return
    fail("no prompt on the bus")


def told_after(keys, expected):
    del focused[:]
    key(*keys)
    # A loaded machine answers late: wait for the event, then a moment for any after it.
    end = time.monotonic() + 5
    while (not focused or focused[-1] != expected) and time.monotonic() < end:
        pump(0.05)
    pump(0.2)
    if not focused or focused[-1] != expected:
        fail(f"after {' '.join(keys)}: told {focused}, expected {expected} last")


def main():
    listener = Atspi.EventListener.new(on_event)
    listener.register("object:state-changed:focused")
    app = application()

    window = app.get_child_at_index(0)
    if window.get_role() != Atspi.Role.FRAME:
        fail(f"the main window is a {window.get_role_name()}, not a frame")
    if not window.get_state_set().contains(Atspi.StateType.ACTIVE):
        fail("the main window is not active")
    for caption in ("テキストの改行の扱い", "HTMLタイプ"):
        if not find(window, Atspi.Role.PANEL, caption):
            fail(f"no panel named {caption}")
    # Each HTML type is heard in its group.
    types = find(window, Atspi.Role.PANEL, "HTMLタイプ")
    for caption in ("HTML 4.01", "XHTML 1.0", "HTML5"):
        if not find(types, Atspi.Role.RADIO_BUTTON, caption):
            fail(f"no option {caption} in the HTMLタイプ group")
    print("screen_reader: the window is a frame, the option groups are panels")

    # Every Tab stop in screen order, and back. The trim check is off: no stop.
    stops = ["タイトル", "背景色", "テキスト色", "リンク色", "既読リンク色", "アクティブリンク色",
             "<br>", "HTML 4.01", "読み込みファイル", "参照...", "書き出しファイル",
             "変換を開始します", "終了します", "<、>、& を文字として表示する",
             "ルビ記法を変換する（｜漢字《かんじ》）", "一行目を使う"]
    for stop in stops:
        told_after(["Tab"], stop)
    for stop in reversed(stops[:-1]):
        told_after(["shift+Tab"], stop)
    print(f"screen_reader: {len(stops)} Tab stops told in screen order, and back")

    # The palette: the current colour on opening, then each move of the marker.
    told_after(["shift+Tab"], "一行目を使う")
    told_after(["Tab", "Tab"], "背景色")
    for keys, code in ((["alt+Down"], "CCCC99"), (["Right"], "FFCC99"), (["Down"], "FFFF99"),
                       (["Left"], "CCFF99"), (["Up"], "CCCC99"), (["Home"], "000000"),
                       (["End"], "FFFFFF")):
        told_after(keys, code)
    told_after(["Escape"], "背景色")
    print("screen_reader: the palette's marker told on opening and on every move")

    # The leave prompt's No: after it, one focus event, for the box that has the focus.
    key("ctrl+a")
    subprocess.run(["xdotool", "type", "12"], check=True)
    key("Tab")  # the prompt
    check_prompt(app)
    del focused[:]
    key("Escape")  # No
    end = time.monotonic() + 5
    while not focused and time.monotonic() < end:
        pump(0.05)
    pump(0.8)  # any later event would come within this
    if focused != ["背景色"]:
        fail(f"after the leave prompt's No: told {focused}, expected only 背景色")
    key("ctrl+a")
    subprocess.run(["xdotool", "type", "CCCC99"], check=True)
    pump(0.2)
    print("screen_reader: after the leave prompt one focus event, for the box with the focus")


if __name__ == "__main__":
    main()
