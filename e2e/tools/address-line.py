#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Reads a window's address line as a screen reader does, through the accessibility bus.

Usage: address-line.py <window title>. Prints one JSON object: the line's accessible name, the
padlock's spoken state, the address text, the bold part of it, and whether the text can take the
keyboard focus. Exits 1 when no such window or line is on the bus yet.
"""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def children(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield child


def find(node, wanted, depth):
    """The first descendant for which `wanted` holds, not looking into web content."""
    for child in children(node):
        if wanted(child):
            return child
        if depth > 0 and "document" not in child.get_role_name():
            found = find(child, wanted, depth - 1)
            if found is not None:
                return found
    return None


def bold_part(text, length):
    offset = 0
    while offset < length:
        attributes, start, end = Atspi.Text.get_attribute_run(text, offset, False)
        if end <= start:
            break
        if int(attributes.get("weight", "400")) >= 700:
            return Atspi.Text.get_text(text, start, end)
        offset = end
    return ""


def main() -> int:
    title = sys.argv[1]
    desktop = Atspi.get_desktop(0)
    window = None
    for app in children(desktop):
        window = find(app, lambda node: node.get_role() == Atspi.Role.FRAME and node.get_name() == title, 0)
        if window is not None:
            break
    if window is None:
        print(f"no window {title!r} on the accessibility bus", file=sys.stderr)
        return 1
    line = find(window, lambda node: node.get_role() == Atspi.Role.PANEL and node.get_name() == "Address", 4)
    if line is None:
        print("the window has no address line", file=sys.stderr)
        return 1
    state = ""
    address = ""
    bold = ""
    focusable = False
    for child in children(line):
        role = child.get_role()
        if role == Atspi.Role.ICON or role == Atspi.Role.IMAGE:
            if child.get_state_set().contains(Atspi.StateType.SHOWING):
                state = child.get_name()
        elif role == Atspi.Role.LABEL:
            length = Atspi.Text.get_character_count(child)
            address = Atspi.Text.get_text(child, 0, length)
            bold = bold_part(child, length)
            focusable = child.get_state_set().contains(Atspi.StateType.FOCUSABLE)
    print(json.dumps({"name": line.get_name(), "state": state, "address": address, "bold": bold,
                      "focusable": focusable}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
