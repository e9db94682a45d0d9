"""Drives the desktop program through the accessibility bus only, as a screen-reader user would:
opens the connection dialog, types the reader's address and port (HOST:PORT) into its field,
connects, runs an inventory, selects the first tag of the table, opens Tag Operations and reads
the tag's EPC bank.
Every step finds its control by role and accessible name and acts through the AT-SPI action,
editable text, table and selection interfaces; nothing is clicked by position.

Usage: atspi_drive.py HOST:PORT   (exit 0 when the tag's data came back)
"""

import sys
import time

import pyatspi

TIMEOUT = 20.0


class Failed(Exception):
    pass


def step(text):
    print("atspi: " + text, flush=True)


def wait_for(what, probe, timeout=TIMEOUT):
    """Polls `probe` until it answers something true; the bus has no event for most of these."""
    end = time.monotonic() + timeout
    while True:
        try:
            found = probe()
        except Exception:  # an object may go away between two calls
            found = None
        if found:
            return found
        if time.monotonic() > end:
            raise Failed("gave up waiting for " + what)
        time.sleep(0.1)


def descendants(root):
    """Every accessible below `root` that is showing; Qt exposes hidden pages too."""
    found = []
    stack = [root]
    while stack:
        node = stack.pop()
        try:
            children = [node.getChildAtIndex(i) for i in range(node.childCount)]
        except Exception:
            continue
        for child in children:
            if child is None:
                continue
            found.append(child)
            stack.append(child)
    return found


def showing(accessible):
    return accessible.getState().contains(pyatspi.STATE_SHOWING)


def sensitive(accessible):
    return accessible.getState().contains(pyatspi.STATE_SENSITIVE)


def find(root, roles, name, visible=True):
    roles = roles if isinstance(roles, tuple) else (roles,)
    for node in descendants(root):
        if node.getRole() in roles and node.name == name and (not visible or showing(node)):
            return node
    return None


def press(root, name):
    button = wait_for('button "%s"' % name,
                      lambda: (lambda b: b if b is not None and sensitive(b) else None)(
                          find(root, pyatspi.ROLE_PUSH_BUTTON, name)))
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    index = names.index("Press") if "Press" in names else 0
    step('press "%s"' % name)
    action.doAction(index)


def text_of(accessible):
    text = accessible.queryText()
    return text.getText(0, text.characterCount)


def application():
    def probe():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name in ("tagbench", "TagBench 3"):
                return app
        return None

    return wait_for("the program on the accessibility bus", probe)


def dump(root):
    """What the bus shows, for the log of a failed run."""
    lines = []
    for node in descendants(root):
        try:
            if node.name or node.getRole() in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_ENTRY):
                lines.append("  %s %r%s" % (node.getRoleName(), node.name,
                                            "" if showing(node) else " (hidden)"))
        except Exception:
            continue
    return "\n".join(lines)


def main(address):
    app = application()
    try:
        return drive(app, address)
    except Failed:
        print("atspi: the program's accessible objects:\n" + dump(app), file=sys.stderr)
        raise


def drive(app, address):
    step("found the program: " + app.name)
    window = wait_for("the main window",
                      lambda: find(app, pyatspi.ROLE_FRAME, "TagBench 3"))

    press(window, "Select Device")
    field = wait_for("the address field",
                     lambda: find(window, (pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT),
                                  "IP Address/URL"))
    step("type " + address)
    field.queryEditableText().setTextContents(address)
    wait_for("the address in the field", lambda: text_of(field) == address)
    press(window, "Connect")
    # The lamps say their state in their names.
    wait_for("the Connected lamp to light",
             lambda: any(node.name == "Connected: on" for node in descendants(window)))
    step("connected")

    press(window, "Inventory")
    table = wait_for("the tag table", lambda: find(window, pyatspi.ROLE_TABLE, "Tags"))
    rows = wait_for("rows in the tag table",
                    lambda: table.queryTable().nRows)
    step("%d rows in the table" % rows)
    # The first tag, chosen through the table's accessible selection.
    if not table.queryTable().addRowSelection(0):
        raise Failed("the tag table refused to select its first row")
    wait_for("the first row selected", lambda: table.queryTable().isRowSelected(0))
    epc = table.queryTable().getAccessibleAt(0, 0)
    step("selected the tag " + (epc.name if epc is not None else "?"))

    press(window, "Tag Operations")
    dialog = wait_for("the tag operations dialog",
                      lambda: next((node for node in descendants(window)
                                    if node.name.startswith("Tag operations on EPC")
                                    and showing(node)), None))
    step("dialog: " + dialog.name)
    press(dialog, "Read Data")

    # One tag's data comes back in the memory grid; anything else stays text in the result view.
    def answered():
        grid = find(dialog, pyatspi.ROLE_TABLE, "Memory read")
        if grid is not None:
            cells = grid.queryTable()
            texts = [cells.getAccessibleAt(row, column).name
                     for row in range(cells.nRows) for column in range(16)]
            return "".join(texts) or None
        view = find(dialog, pyatspi.ROLE_SCROLL_PANE, "Result") or \
            next((node for node in descendants(dialog)
                  if node.name == "Result" and showing(node)), None)
        if view is None:
            return None
        texts = [node.name for node in descendants(view) if node.getRole() == pyatspi.ROLE_LABEL]
        texts = [text for text in texts if text and text != "Reading..."]
        return texts[0] if texts else None

    data = wait_for("the read's result", answered)
    step("read: " + data)
    if not all(c in "0123456789ABCDEFabcdef\n" for c in data):
        raise Failed("the read answered something other than data: " + data)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1]))
    except Failed as failure:
        print("atspi: FAILED: " + str(failure), file=sys.stderr, flush=True)
        sys.exit(1)
