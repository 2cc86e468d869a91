# Reads the running kestrum-desktop through AT-SPI as a screen reader does, and works it from the
# keyboard (xdotool) as its user does: the panel's list and rows, its buttons, the panel menu
# and each field of the Trap Style and Assign dialogs, with their roles, names and states.
# Usage: check.py LOCALE. Prints what differs; exits 1 when anything does.
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

ROWS = ["Heavy", "Light", "Newsprint", "Proof Only", "Spot Colour"]

# What the user hears, in each locale, word for word.
EXPECTED = {
    "en_US": {
        "frame": "sample - Kestrum",
        "panel": "Trap Styles",
        "menu button": "Trap Styles menu",
        "fixed rows": ["[No Trap Style]", "[Default]"],
        "new": "New",
        "delete": "Delete",
        "menu": ["New Trap Style...", "Duplicate Trap Style...", "Delete Trap Styles...",
                 "Trap Style Options...", "Assign Trap Style...", "Load Trap Styles...",
                 "Select All Unused", "Small Panel Rows"],
        "options title": "Modify Trap Style Options",
        "options fields": [
            ("text", "Name:"), ("text", "Trap width:"), ("text", "Black width:"),
            ("text", "Image trap width:"), ("text", "Step:"), ("text", "Black colour:"),
            ("text", "Black density:"), ("text", "Sliding trap:"),
            ("combo box", "Join style:"), ("combo box", "End style:"),
            ("combo box", "Image trap placement:"),
            ("check box", "Trap objects to images"), ("check box", "Trap images to images"),
            ("check box", "Trap images internally"), ("check box", "Trap 1-bit images"),
            ("push button", "OK"), ("push button", "Cancel")],
        "choices": {"Join style:": ["Miter", "Round", "Bevel"],
                    "End style:": ["Miter", "Overlap"],
                    "Image trap placement:": ["Centre", "Choke", "Spread", "Neutral density"]},
        "assign title": "Assign Trap Style",
        "assign fields": [
            ("combo box", "Trap style:"), ("push button", "Assign"),
            ("radio button", "All pages"), ("radio button", "Range:"), ("text", "Range:"),
            ("push button", "OK"), ("push button", "Cancel")],
    },
    "de_DE": {
        "frame": "sample - Kestrum",
        "panel": "Überfüllungsstile",
        "menu button": "Menü Überfüllungsstile",
        "fixed rows": ["[Ohne Überfüllung]", "[Standard]"],
        "new": "Neu",
        "delete": "Löschen",
        "menu": ["Neuer Überfüllungsstil...", "Überfüllungsstil duplizieren...",
                 "Überfüllungsstile löschen...", "Überfüllungsstiloptionen...",
                 "Überfüllungsstil zuweisen...", "Überfüllungsstile laden...",
                 "Alle nicht verwendeten auswählen", "Kleine Bedienfeldzeilen"],
        "options title": "Überfüllungsstiloptionen ändern",
        "options fields": [
            ("text", "Name:"), ("text", "Überfüllungsbreite:"), ("text", "Schwarzbreite:"),
            ("text", "Bildüberfüllungsbreite:"), ("text", "Stufe:"), ("text", "Schwarze Farbe:"),
            ("text", "Schwarzdichte:"), ("text", "Gleitende Überfüllung:"),
            ("combo box", "Verbindungsart:"), ("combo box", "Abschlussart:"),
            ("combo box", "Platzierung der Bildüberfüllung:"),
            ("check box", "Objekte zu Bildern überfüllen"),
            ("check box", "Bilder zu Bildern überfüllen"),
            ("check box", "Bilder intern überfüllen"), ("check box", "1-Bit-Bilder überfüllen"),
            ("push button", "OK"), ("push button", "Abbrechen")],
        "choices": {"Verbindungsart:": ["Gehrung", "Rund", "Abgeflacht"],
                    "Abschlussart:": ["Gehrung", "Überlappen"],
                    "Platzierung der Bildüberfüllung:": ["Mitte", "Unterfüllen", "Überfüllen",
                                                         "Neutrale Dichte"]},
        "assign title": "Überfüllungsstil zuweisen",
        "assign fields": [
            ("combo box", "Überfüllungsstil:"), ("push button", "Zuweisen"),
            ("radio button", "Alle Seiten"), ("radio button", "Bereich:"), ("text", "Bereich:"),
            ("push button", "OK"), ("push button", "Abbrechen")],
    },
}

problems = []


def problem(text):
    problems.append(text)
    print("MISMATCH: " + text, flush=True)


def expect(what, actual, expected):
    if actual != expected:
        problem(f"{what}: heard {actual!r}, expected {expected!r}")


def states(accessible):
    return {pyatspi.stateToString(s) for s in accessible.getState().getStates()}


def expect_states(what, accessible, present=(), absent=()):
    have = states(accessible)
    for state in present:
        if state not in have:
            problem(f"{what}: not {state} (states: {sorted(have)})")
    for state in absent:
        if state in have:
            problem(f"{what}: {state}, which it should not be")


def children(accessible):
    return [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]


def descendants(accessible, role=None):
    found = []
    for child in children(accessible):
        if role is None or child.getRoleName() == role:
            found.append(child)
        # Rows are leaves; reading each would only take long.
        if child.getRoleName() not in ("list item", "table cell", "list"):
            found.extend(descendants(child, role))
    return found


def label_of(field):
    # A screen reader reads a field by the label the field names as its own ("labelled by"),
    # else by its name.
    for relation in field.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY and relation.getNTargets():
            return relation.getTarget(0).name
    return field.name


events = []


def heard(event):
    events.append((event.type, event.source))


def pump(seconds=0.7):
    end = time.time() + seconds
    context = GLib.MainContext.default()
    while time.time() < end:
        while context.iteration(False):
            pass
        time.sleep(0.02)


def until(holds, seconds=10):
    # The window may be slow on a busy machine: wait for what a person would wait for.
    end = time.time() + seconds
    while time.time() < end:
        try:
            if holds():
                return True
        except Exception:  # an object that went while it was read
            pass
        pump(0.1)
    return False


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "80", *names], check=True)
    pump()


def typed(text):
    subprocess.run(["xdotool", "type", "--delay", "80", text], check=True)
    pump()


def application():
    for _ in range(100):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "kestrum-desktop":
                return app
        time.sleep(0.2)
    return None


def popup_menu():
    # A popup is no child of the application: a screen reader hears it shown.
    for kind, source in reversed(events):
        try:
            if kind.startswith("object:state-changed:showing") and \
                    source.getRoleName() == "popup menu" and "showing" in states(source):
                return source
        except Exception:  # a menu shown earlier and gone since
            continue
    return None


def dialog(app, title):
    for _ in range(50):
        for child in children(app):
            if child.getRoleName() == "dialog" and "showing" in states(child):
                expect("dialog title", child.name, title)
                return child
        pump(0.2)
    problem(f"no dialog {title!r} came up")
    return None


def check_fields(where, window, fields):
    controls = [c for c in children(window) if c.getRoleName() != "label"]
    heard_fields = [(c.getRoleName(), label_of(c)) for c in controls
                    if c.getRoleName() != "filler"]
    expect(where + ": fields (role, name)", heard_fields, fields)
    for control in controls:
        if control.getRoleName() == "filler":
            continue
        expect_states(f"{where}: {control.getRoleName()} {label_of(control)!r}", control,
                      present=("enabled", "focusable", "showing"))
    return {label_of(c): c for c in controls}


def main():
    locale = sys.argv[1]
    want = EXPECTED[locale]
    app = application()
    if app is None:
        print("kestrum-desktop did not show up on the accessibility bus")
        return 1
    pyatspi.Registry.registerEventListener(heard, "object:state-changed:showing",
                                           "object:state-changed:focused")
    pump(0.5)
    # The list has the keyboard at start, so that typing goes to it.
    until(lambda: any("focused" in states(l) for l in descendants(app, "list")))

    frames = [c for c in children(app) if c.getRoleName() == "frame"]
    expect("window", [f.name for f in frames][:1], [want["frame"]])
    lists = [l for l in descendants(app, "list") if l.name == want["panel"]]
    if len(lists) != 1:
        problem(f"no one list named {want['panel']!r}")
        return 1
    style_list = lists[0]
    rows = children(style_list)
    expect("rows", [r.name for r in rows], want["fixed rows"] + ROWS)
    for row in rows:
        expect_states(f"row {row.name!r}", row, present=("selectable", "showing"),
                      absent=("selected",))
    expect_states("the list at start", style_list, present=("focused",))
    buttons = {b.name: b for b in descendants(app, "push button")}
    for name in (want["new"], want["delete"], want["menu button"]):
        if name not in buttons:
            problem(f"no push button {name!r} (heard: {sorted(buttons)})")
            return 1
    expect_states("New", buttons[want["new"]], present=("enabled", "focusable"))
    # Nothing selected, nothing to delete.
    expect_states("Delete with nothing selected", buttons[want["delete"]], absent=("enabled",))

    # The panel's menu from the Menu key, with nothing selected: the items for a selection off.
    keys("Menu")
    until(lambda: popup_menu() is not None)
    menu = popup_menu()
    if menu is None:
        problem("the Menu key showed no popup menu")
        return 1
    items = [i for i in children(menu) if i.getRoleName() == "menu item"]
    expect("panel menu", [i.name for i in items], want["menu"])
    off = {want["menu"][1], want["menu"][2], want["menu"][3]}
    for item in items:
        if item.name in off:
            expect_states(f"menu item {item.name!r}", item, absent=("enabled",))
        else:
            expect_states(f"menu item {item.name!r}", item, present=("enabled",))
    keys("Escape")

    # Typing a name selects its row, as a user selection: Delete can act on it.
    typed("Heavy")
    heavy = [r for r in children(style_list) if r.name == "Heavy"][0]
    until(lambda: "selected" in states(heavy) and "enabled" in states(buttons[want["delete"]]))
    expect_states("the typed row", heavy, present=("selected", "focused"))
    expect_states("Delete with a style selected", buttons[want["delete"]], present=("enabled",))

    # Return on the row is a double click: the style's options.
    keys("Return")
    options = dialog(app, want["options title"])
    if options:
        fields = check_fields("options", options, want["options fields"])
        name = fields.get("Name:")
        if name:
            expect_states("the name field", name, present=("focused", "editable"))
            expect("the name field's text", name.queryText().getText(0, -1), "Heavy")
        for label, choices in want["choices"].items():
            box = fields.get(label)
            if box:
                items = [i.name for shown in children(box) for i in children(shown)
                         if i.getRoleName() == "list item"]
                expect(f"the choices of {label!r}", items, choices)
                expect(f"the choice of {label!r}", box.name, choices[0])
        checks = [fields.get(label) for role, label in want["options fields"]
                  if role == "check box"]
        expect("check boxes checked (Heavy's)",
               [c is not None and "checked" in states(c) for c in checks],
               [True, True, False, False])
        keys("Escape")
        until(lambda: not any(c.getRoleName() == "dialog" and "showing" in states(c)
                              for c in children(app)))

    # The Assign dialog from the panel menu, by the keys: Down to its item, Return.
    events.clear()
    keys("Menu")
    until(lambda: popup_menu() is not None)
    keys("Down", "Down", "Down", "Down", "Down")

    def focused_items():
        return [s for kind, s in events if kind.endswith("focused") and
                _role(s) == "menu item" and "focused" in _states(s)]

    until(lambda: [f.name for f in focused_items()][-1:] == [want["menu"][4]], 5)
    focused = focused_items()
    expect("menu item under the keyboard", [f.name for f in focused][-1:], [want["menu"][4]])
    keys("Return")
    assign = dialog(app, want["assign title"])
    if assign:
        fields = check_fields("assign", assign, want["assign fields"])
        radios = [c for c in children(assign) if c.getRoleName() == "radio button"]
        expect("radio buttons on", ["checked" in states(r) for r in radios], [True, False])
        keys("Escape")
    return 1 if problems else 0


def _role(accessible):
    try:
        return accessible.getRoleName()
    except Exception:
        return None


def _states(accessible):
    try:
        return states(accessible)
    except Exception:
        return set()


if __name__ == "__main__":
    status = main()
    print(f"{len(problems)} mismatches" if problems else "the screen reader heard it all")
    sys.exit(status)
