#!/usr/bin/env python3
"""A screen reader's view of Tovra over AT-SPI, for accessibility.sh.

  accessibility.py ready                  the registry answers
  accessibility.py dump WINDOW            prints the shown nodes of WINDOW
  accessibility.py check WINDOW < ROWS    each row (tab-separated: role,
        name, description, states, count) is shown COUNT times; STATES
        lists states that must be set, "-state" ones that must not, and a
        description of "*" is not checked
  accessibility.py has WINDOW ROLE NAME   a shown node of ROLE and NAME
  accessibility.py press WINDOW ROLE NAME its first action (press, click)
  accessibility.py type WINDOW ROLE NAME TEXT   replaces its text

WINDOW is a frame (or dialog) of the application "tovra" titled WINDOW.
Exit status 0 when the answer is yes, 1 otherwise (with what differs on
standard error), 2 when the window is not on the bus.
"""

import sys

import pyatspi

STATES = {
    "enabled": pyatspi.STATE_ENABLED,
    "checked": pyatspi.STATE_CHECKED,
    "focused": pyatspi.STATE_FOCUSED,
    "pressed": pyatspi.STATE_PRESSED,
    "selected": pyatspi.STATE_SELECTED,
    "editable": pyatspi.STATE_EDITABLE,
}


def window(title):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None or app.name != "tovra":
            continue
        for w in app:
            if w is not None and w.name == title and w.getState().contains(pyatspi.STATE_SHOWING):
                return w
    return None


def shown(root):
    """The shown nodes below root, depth first (a hidden node hides its own)."""
    stack = [root]
    while stack:
        node = stack.pop()
        if node is None or not node.getState().contains(pyatspi.STATE_SHOWING):
            continue
        yield node
        stack.extend(reversed([node.getChildAtIndex(i) for i in range(node.childCount)]))


def row(node):
    states = node.getState()
    on = " ".join(n for n, s in STATES.items() if states.contains(s))
    return node.getRoleName(), node.name, node.description, on


def find(root, role, name):
    return [n for n in shown(root) if n.getRoleName() == role and n.name == name]


def check(root, lines):
    nodes = [(n, row(n)) for n in shown(root)]
    bad = 0
    for line in lines:
        line = line.rstrip("\n")
        if not line or line.startswith("#"):
            continue
        role, name, description, states, count = line.split("\t")
        found = [r for _, r in nodes if r[0] == role and r[1] == name]
        what = f"{role} \"{name}\""
        if len(found) != int(count):
            print(f"{what}: {len(found)} shown, not {count}", file=sys.stderr)
            bad += 1
        for r in found:
            if description != "*" and r[2] != description:
                print(f"{what}: description \"{r[2]}\", not \"{description}\"", file=sys.stderr)
                bad += 1
            have = set(r[3].split())
            for s in states.split():
                if s.startswith("-") and s[1:] in have:
                    print(f"{what}: {s[1:]}, which it must not be", file=sys.stderr)
                    bad += 1
                elif not s.startswith("-") and s not in have:
                    print(f"{what}: not {s} (states: {r[3]})", file=sys.stderr)
                    bad += 1
    return bad == 0


def main(argv):
    if argv[1] == "ready":
        pyatspi.Registry.getDesktop(0).childCount
        return 0
    root = window(argv[2])
    if root is None:
        print(f"no window \"{argv[2]}\" of tovra on the bus", file=sys.stderr)
        return 2
    command = argv[1]
    if command == "dump":
        for n in shown(root):
            print("\t".join(row(n)))
        return 0
    if command == "check":
        return 0 if check(root, sys.stdin) else 1
    found = find(root, argv[3], argv[4])
    if command == "has":
        return 0 if found else 1
    if not found:
        print(f"no {argv[3]} \"{argv[4]}\" shown in {argv[2]}", file=sys.stderr)
        return 1
    if command == "press":
        action = found[0].queryAction()
        return 0 if action.doAction(0) else 1
    if command == "type":
        text = found[0].queryEditableText()
        return 0 if text.setTextContents(argv[5]) else 1
    print(f"unknown command {command}", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
