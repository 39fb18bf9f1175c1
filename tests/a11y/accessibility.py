#!/usr/bin/python3
"""Walks the program's windows as a screen reader sees them, through the accessibility bus.

Starts the window opener (a11y_windows), and for each window it announces walks the at-spi tree
of the application: every control that can take the focus must have a name, every table must
name its columns (what a cell announces besides its value), every picture must say what it
shows. The opener also tells which captions its windows cut short (at the scale and font size
of the environment: QT_SCALE_FACTOR, ORDAVO_FONT_POINTS), which are faults too. Prints the faults found and exits 1 if there are any; exits 77 when the bus or the
display cannot be used here (ctest counts that as skipped).

    accessibility.py <a11y_windows>
"""
import os
import subprocess
import sys
import time

SKIP = 77


def skip(why):
    print("accessibilita: saltato: " + why)
    sys.exit(SKIP)


try:
    import pyatspi
except ImportError as error:  # pragma: no cover - depends on the machine
    skip("pyatspi non disponibile (%s)" % error)

# Roles whose objects the user reaches with the focus but which are parts of a named whole:
# a table's cells are announced with their column (checked on the table), a menu bar's menus
# and a page tab list's tabs by their own texts (checked as any other control).
CELL_ROLES = {pyatspi.ROLE_TABLE_CELL}
TABLE_ROLES = {pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE}
IMAGE_ROLES = {pyatspi.ROLE_IMAGE, pyatspi.ROLE_ICON}
# A scroll bar can take the focus in some styles; its name is its orientation, which a reader
# says by itself.
IGNORED_ROLES = {pyatspi.ROLE_SCROLL_BAR, pyatspi.ROLE_SEPARATOR, pyatspi.ROLE_FILLER}
MAX_DEPTH = 60
# "grande" when the desktop is scaled or its fonts enlarged.
PASS_NAME = " (%s)" % os.environ["ORDAVO_A11Y_PASS"] if os.environ.get("ORDAVO_A11Y_PASS") else ""
MAX_NODES = 20000


def describe(node, path):
    try:
        role = node.getRoleName()
    except Exception:  # noqa: BLE001 - a node gone meanwhile
        role = "?"
    return "%s [%s]" % (" > ".join(path), role)


def walk(node, path, faults, counts, depth=0):
    if depth > MAX_DEPTH or counts["nodes"] > MAX_NODES:
        return
    counts["nodes"] += 1
    try:
        role = node.getRole()
        states = node.getState()
        name = (node.name or "").strip()
    except Exception:  # noqa: BLE001
        return
    showing = states.contains(pyatspi.STATE_SHOWING)
    label = name or node.getRoleName()
    here = path + [label]
    if showing and role not in IGNORED_ROLES:
        if role in TABLE_ROLES:
            if states.contains(pyatspi.STATE_FOCUSABLE):
                counts["controls"] += 1
                if not name:
                    faults.append("tabella senza nome: " + describe(node, here))
            check_table(node, here, faults, counts)
        elif role in IMAGE_ROLES:
            description = (node.description or "").strip()
            if not name and not description:
                faults.append("immagine senza significato: " + describe(node, here))
        elif role not in CELL_ROLES and states.contains(pyatspi.STATE_FOCUSABLE):
            counts["controls"] += 1
            if not name:
                faults.append("controllo senza nome: " + describe(node, here))
    if role in TABLE_ROLES:
        return  # the cells are the table's, checked through its columns
    try:
        children = [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:  # noqa: BLE001
        return
    for child in children:
        if child is not None:
            walk(child, here, faults, counts, depth + 1)


def check_table(node, path, faults, counts):
    counts["tables"] += 1
    try:
        table = node.queryTable()
    except NotImplementedError:
        faults.append("tabella senza interfaccia di tabella: " + describe(node, path))
        return
    columns = table.nColumns
    if role_of(node) == pyatspi.ROLE_TREE and columns < 2:
        return  # a list of one column: each row says what it is
    for column in range(columns):
        header = table.getColumnHeader(column)
        heading = (header.name if header is not None else "") or table.getColumnDescription(column)
        if not (heading or "").strip():
            faults.append("colonna %d senza intestazione: %s" % (column + 1, describe(node, path)))
    # What a screen reader says on a cell: its text and its column's heading, found as Orca
    # finds it, from the cell's index through the table.
    cell = first_cell(node)
    if cell is not None:
        column = table.getColumnAtIndex(cell.getIndexInParent())
        header = table.getColumnHeader(column) if column >= 0 else None
        if header is None or not (header.name or "").strip():
            faults.append("la prima cella non annuncia la colonna: " + describe(node, path))


def first_cell(node):
    try:
        for i in range(min(node.childCount, 400)):
            child = node.getChildAtIndex(i)
            if child is not None and child.getRole() == pyatspi.ROLE_TABLE_CELL:
                return child
    except Exception:  # noqa: BLE001
        return None
    return None


def role_of(node):
    try:
        return node.getRole()
    except Exception:  # noqa: BLE001
        return None


def find_application(pid, timeout):
    deadline = time.time() + timeout
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:  # noqa: BLE001
                continue
        time.sleep(0.2)
    return None


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    try:
        pyatspi.Registry.getDesktop(0).childCount
    except Exception as error:  # noqa: BLE001
        skip("bus di accessibilità non raggiungibile (%s)" % error)
    env = dict(os.environ, QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               QT_QPA_PLATFORM="xcb")
    opener = subprocess.Popen([sys.argv[1]], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              env=env, text=True)
    faults = []
    seen = []
    # The main window stays on screen behind the modal ones: each fault is told once.
    told = set()
    try:
        app = None
        for line in opener.stdout:
            line = line.strip()
            if line == "FINE":
                break
            if line.startswith("TAGLIATO "):
                fault = "didascalia tagliata: " + line.split(" ", 1)[1]
                if fault not in told:
                    told.add(fault)
                    faults.append(fault)
                continue
            if not line.startswith("FINESTRA "):
                continue
            window = line.split(" ", 1)[1]
            if app is None:
                app = find_application(opener.pid, 20)
                if app is None:
                    skip("il programma non compare sul bus di accessibilità")
            time.sleep(0.5)  # the bridge announces the new window's objects
            counts = {"nodes": 0, "controls": 0, "tables": 0}
            before = len(faults)
            for i in range(app.childCount):
                top = app.getChildAtIndex(i)
                if top is None or not top.getState().contains(pyatspi.STATE_SHOWING):
                    continue
                found = []
                walk(top, [window], found, counts)
                for fault in found:
                    key = fault.split(" > ", 1)[-1]
                    if key not in told:
                        told.add(key)
                        faults.append(fault)
            print("accessibilita%s: %s: %d oggetti, %d controlli, %d tabelle, %d difetti"
                  % (PASS_NAME, window, counts["nodes"], counts["controls"], counts["tables"],
                     len(faults) - before))
            seen.append(window)
            opener.stdin.write("avanti\n")
            opener.stdin.flush()
    finally:
        try:
            opener.stdin.close()
        except BrokenPipeError:
            pass
        status = opener.wait(timeout=60)
    for fault in faults:
        print("  " + fault)
    wanted = ["principale", "buono", "pagamento", "anteprima"]
    if [w for w in seen if w in wanted] != wanted:
        print("accessibilita: finestre viste %s invece di %s" % (seen, wanted))
        return 1
    if status != 0:
        print("accessibilita: l'apertura delle finestre è terminata con %d" % status)
        return 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
