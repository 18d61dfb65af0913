#!/usr/bin/python3
"""What a screen reader does with norvale, through the AT-SPI bus.
    atspi.py state NAME     prints "enabled" or "disabled" for the control named NAME
    atspi.py progress -     prints the name of the progress bar
    atspi.py text NAME [EXPECTED]
                            prints the text in the box named NAME; with EXPECTED, once it
                            holds that, or after 10 s what it holds then
    atspi.py press NAME     presses it as a screen reader does (its first action); prints
                            "pressed", or "refused" when the program turns the press down
    atspi.py released NAME  once the control named NAME is not held down (a press that went
                            through lets go, and clicks, a moment after), prints "released"
Waits up to 10 s for the program to appear on the bus; exits 1 when NAME is not found.
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def find(node, name, role, depth=0):
    if node is None or depth > 12:
        return None
    try:
        if node.get_role() == role and (name is None or node.get_name() == name):
            return node
        for i in range(node.get_child_count()):
            hit = find(node.get_child_at_index(i), name, role, depth + 1)
            if hit:
                return hit
    except gi.repository.GLib.Error:
        pass
    return None


def control(name, role=Atspi.Role.PUSH_BUTTON):
    for _ in range(100):
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == "norvale":
                hit = find(app, name, role)
                if hit:
                    return hit
        time.sleep(0.1)
    sys.exit(f"atspi: no control named {name}")


def main():
    verb, name = sys.argv[1], sys.argv[2]
    if verb == "progress":
        print(control(None, Atspi.Role.PROGRESS_BAR).get_name())
        return
    if verb == "text":
        box = control(name, Atspi.Role.TEXT)
        text = Atspi.Text.get_text(box, 0, Atspi.Text.get_character_count(box))
        for _ in range(200):
            if len(sys.argv) < 4 or text == sys.argv[3]:
                break
            time.sleep(0.05)
            text = Atspi.Text.get_text(box, 0, Atspi.Text.get_character_count(box))
        print(text)
        return
    node = control(name)
    if verb == "state":
        enabled = node.get_state_set().contains(Atspi.StateType.ENABLED)
        print("enabled" if enabled else "disabled")
    elif verb == "released":
        for _ in range(200):
            if not node.get_state_set().contains(Atspi.StateType.PRESSED):
                break
            time.sleep(0.05)
        else:
            sys.exit(f"atspi: {name} stays pressed")
        print("released")
    elif verb == "press":
        try:
            Atspi.Action.do_action(node, 0)
            print("pressed")
        except gi.repository.GLib.Error:
            print("refused")
    else:
        sys.exit(f"atspi: unknown verb {verb}")


if __name__ == "__main__":
    main()
