#!/usr/bin/python3
"""What a screen reader on Linux meets: the real program on a virtual X server, with its own
D-Bus session and accessibility bus, read over that bus as Orca reads it (AT-SPI, pyatspi).

Usage: AccessibilityBusTest.py <vq742> <vq742-sim> <folder with the name lists>

Starts Xvfb, a private session bus, the accessibility bus and the simulator on a
pseudo-terminal, all of its own, and stops them again; needs no service of the machine. The
program runs from a scratch folder (a copy of the binary, COM1 linked to the simulator) so
that nothing is left beside the build.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TIMEOUT = 30.0


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Services:
    """The processes the test starts, each in a process group of its own, stopped in reverse."""

    def __init__(self):
        self.processes = []

    def start(self, args, env, **kwargs):
        process = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL,
                                   start_new_session=True, **kwargs)
        self.processes.append(process)
        return process

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for process in reversed(self.processes):
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()


def read_line_from(fd, what):
    deadline = time.monotonic() + TIMEOUT
    data = b""
    with os.fdopen(fd, "rb", buffering=0) as pipe:
        while not data.endswith(b"\n"):
            check(time.monotonic() < deadline, "no answer from " + what)
            chunk = pipe.read(1)
            check(chunk, what + " ended before it answered")
            data += chunk
    return data.decode().strip()


def start_environment(services, scratch):
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
                 "QT_QPA_PLATFORM", "QT_SCALE_FACTOR"):
        env.pop(name, None)
    runtime = os.path.join(scratch, "runtime")
    os.mkdir(runtime, 0o700)
    env["XDG_RUNTIME_DIR"] = runtime
    env["GSETTINGS_BACKEND"] = "memory"
    env["NO_AT_BRIDGE"] = "0"

    read_fd, write_fd = os.pipe()
    services.start(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1366x768x24",
                    "-nolisten", "tcp"],
                   env, pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
    os.close(write_fd)
    env["DISPLAY"] = ":" + read_line_from(read_fd, "Xvfb")

    read_fd, write_fd = os.pipe()
    services.start(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                    "--print-address=%d" % write_fd], env, pass_fds=(write_fd,))
    os.close(write_fd)
    env["DBUS_SESSION_BUS_ADDRESS"] = read_line_from(read_fd, "dbus-daemon")

    launcher = "/usr/libexec/at-spi-bus-launcher"
    check(os.path.exists(launcher), launcher + " missing (Debian package at-spi2-core)")
    services.start([launcher, "--launch-immediately"], env)
    return env


class Reader:
    """The screen reader's side: the program's objects and the events it sends, over the bus."""

    def __init__(self):
        try:
            import pyatspi
            from gi.repository import GLib
        except ImportError as error:
            raise Failure("%s (Debian package python3-pyatspi)" % error) from None
        self.pyatspi = pyatspi
        self.context = GLib.MainContext.default()
        self.process = None
        self.app = None
        self.events = []
        # Before the program starts, so that it finds these listeners when it joins the bus
        # rather than learning of them some time later.
        pyatspi.Registry.registerEventListener(self.events.append, "object:text-changed",
                                               "object:state-changed:checked",
                                               "object:property-change:accessible-value")

    def attach(self, app_process):
        self.process = app_process
        self.app = self.wait_for(self.find_application, "vq742 on the accessibility bus")

    def pump(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            while self.context.iteration(False):
                pass
            time.sleep(0.02)

    def wait_for(self, probe, what):
        deadline = time.monotonic() + TIMEOUT
        while True:
            check(self.process.poll() is None,
                  "the program ended while waiting for " + what)
            try:
                found = probe()
            except Exception:  # an object that went away while it was looked at
                found = None
            if found:
                return found
            check(time.monotonic() < deadline, "timed out waiting for " + what)
            self.pump(0.1)

    def find_application(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            child = desktop.getChildAtIndex(i)
            if child is not None and child.name == "vq742":
                return child
        return None

    def window(self, title):
        def probe():
            for i in range(self.app.childCount):
                child = self.app.getChildAtIndex(i)
                if child is not None and child.name == title and \
                        child.getState().contains(self.pyatspi.STATE_SHOWING):
                    return child
            return None
        def shown():
            windows = []
            for i in range(self.app.childCount):
                window = self.app.getChildAtIndex(i)
                # A message says its text in its labels.
                texts = [label.name for label in self.all_named(window, None)]
                windows.append("%s %s" % (window.name, texts))
            return windows
        try:
            return self.wait_for(probe, "the window " + title)
        except Failure as failure:
            raise Failure("%s; the program shows %s" % (failure, shown())) from None

    def all_named(self, root, name, role=None):
        """Every object named `name` below `root`, outside tables (a grid has thousands)."""
        found = []
        stack = [root]
        while stack:
            node = stack.pop()
            for i in range(node.childCount):
                child = node.getChildAtIndex(i)
                if child is None:
                    continue
                if (name is None and child.getRole() == self.pyatspi.ROLE_LABEL) or \
                        (child.name == name and (role is None or child.getRole() == role)):
                    found.append(child)
                if child.getRole() != self.pyatspi.ROLE_TABLE:
                    stack.append(child)
        return found

    def bit_cells(self, root, row):
        """The bit cells of a row, in the order they stand: named by the row and their text."""
        cells = []
        queue = [root]
        while queue:
            node = queue.pop(0)
            for i in range(node.childCount):
                child = node.getChildAtIndex(i)
                if child is None:
                    continue
                queue.append(child)
                if child.getRole() == self.pyatspi.ROLE_LABEL and \
                        child.name.startswith(row + " ") and \
                        not child.name.endswith((" Read Value", " Real Value")):
                    cells.append(child)
        return cells

    def named(self, root, name, role=None):
        found = self.all_named(root, name, role)
        check(len(found) == 1, "%d objects named %r" % (len(found), name))
        return found[0]

    def press(self, root, name):
        button = self.named(root, name, self.pyatspi.ROLE_PUSH_BUTTON)
        action = button.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        check("Press" in names, "%r has no Press action: %s" % (name, names))
        action.doAction(names.index("Press"))

    def type_into(self, root, name, text):
        box = self.named(root, name, self.pyatspi.ROLE_TEXT)
        box.queryEditableText().setTextContents(text)

    def value_field(self, root, name):
        """The text a value field shows, read as a screen reader reads it: its Text interface."""
        # A caption is a label of the same name, without a text of its own.
        labels = self.all_named(root, name, self.pyatspi.ROLE_LABEL)
        fields = [label for label in labels if "Text" in label.get_interfaces()]
        check(len(fields) == 1, "%d of the %d labels named %r expose a text: %s" %
              (len(fields), len(labels), name, [l.get_interfaces() for l in labels]))
        return fields[0]

    @staticmethod
    def text_of(field):
        return field.queryText().getText(0, -1)

    def shown(self, field, what):
        return self.wait_for(lambda: self.text_of(field), what)

    def heard_lit(self, cell):
        """Whether the cell told the bus that it lit up."""
        def probe():
            return any(event.type.startswith("object:state-changed:checked") and
                       event.source == cell and event.detail1 == 1 for event in self.events)
        return self.wait_for(probe, "the state-changed event of " + cell.name)

    def heard(self, field, text, what):
        """Whether the field told the bus that it now shows `text`."""
        def probe():
            for event in self.events:
                if event.type.startswith("object:text-changed:insert") and \
                        event.source == field and event.any_data == text:
                    return True
            return False
        return self.wait_for(probe, "the text-changed event of " + what)


def read_the_tools(reader, main, scratch):
    """Backup, Compare and Restore: every control found by its caption, a run told on the
    status line and the progress bar."""
    pyatspi = reader.pyatspi
    backup_file = os.path.join(scratch, "backup.csv")

    reader.press(main, "Backup")
    backup = reader.window("Backup")
    for name in ("Run parameters", "User parameters", "Patterns", "Segments", "Texts"):
        box = reader.named(backup, name, pyatspi.ROLE_CHECK_BOX)
        check(box.getState().contains(pyatspi.STATE_CHECKED), "%s is not ticked" % name)
    for name in ("Browse...", "Start", "Cancel", "Close"):
        reader.named(backup, name, pyatspi.ROLE_PUSH_BUTTON)
    # Pattern 1 and its segments only: a short run at the line's own pace.
    reader.type_into(backup, "Range", "1")
    reader.type_into(backup, "File", backup_file)
    reader.press(backup, "Start")
    status = reader.value_field(backup, "Status")
    reader.wait_for(lambda: "written to" in reader.text_of(status), "the backup")
    progress = reader.named(backup, "Progress", pyatspi.ROLE_PROGRESS_BAR).queryValue()
    check(progress.currentValue == progress.maximumValue == 104,
          "Progress at %s of %s" % (progress.currentValue, progress.maximumValue))
    print("Backup: %s" % reader.text_of(status))
    reader.press(backup, "Close")

    reader.press(main, "Compare")
    compare = reader.window("Compare")
    check(len(reader.all_named(compare, "Browse...", pyatspi.ROLE_PUSH_BUTTON)) == 2,
          "Compare has not two Browse... buttons")
    reader.named(compare, "Second file", pyatspi.ROLE_TEXT)
    reader.named(compare, "Save...", pyatspi.ROLE_PUSH_BUTTON)
    reader.type_into(compare, "File", backup_file)
    reader.press(compare, "Compare")
    status = reader.value_field(compare, "Status")
    reader.wait_for(lambda: "differ" in reader.text_of(status), "the comparison")
    table = reader.named(compare, "Differences table", pyatspi.ROLE_TABLE).queryTable()
    headings = [table.getColumnDescription(c) for c in range(table.nColumns)]
    check(headings[:4] == ["Kind", "Ptn", "Seg", "Reg"], "differences headings %s" % headings)
    print("Compare: %s" % reader.text_of(status))
    reader.press(compare, "Close")

    reader.press(main, "Restore")
    restore = reader.window("Restore")
    write = reader.named(restore, "Write", pyatspi.ROLE_PUSH_BUTTON)
    reader.type_into(restore, "File", backup_file)
    reader.press(restore, "Check")
    status = reader.value_field(restore, "Status")
    reader.wait_for(lambda: "nothing to write" in reader.text_of(status), "the check")
    check(not write.getState().contains(pyatspi.STATE_SENSITIVE), "Write is enabled")
    reader.named(restore, "Plan", pyatspi.ROLE_TABLE)
    print("Restore: %s" % reader.text_of(status))
    reader.press(restore, "Close")


def read_the_program(reader, scratch):
    pyatspi = reader.pyatspi

    main = reader.window("VQ742 Sample")
    version = reader.value_field(main, "F/W Version")
    check(reader.text_of(version) == "", "F/W Version shows %r before WHO" %
          reader.text_of(version))
    reader.press(main, "Port Open")
    # A plain value, and the event that tells a reader it came.
    check(reader.shown(version, "F/W Version") == "2.20",
          "F/W Version reads %r" % reader.text_of(version))
    reader.heard(version, "2.20", "F/W Version")
    print("F/W Version, %s" % reader.text_of(version))

    # Run parameters: one value read by "Read", every row by "All Read".
    reader.press(main, "RRP")
    rrp = reader.window("RRP")
    reader.press(rrp, "All Read")
    run_stop = reader.value_field(rrp, "Run/Stop Read Value")
    set_point = reader.value_field(rrp, "Run_T_SV Real Value")
    reader.shown(set_point, "Run_T_SV Real Value")
    check(reader.text_of(run_stop) == "1", "Run/Stop Read Value reads %r" %
          reader.text_of(run_stop))
    check(reader.text_of(set_point) == "25.00", "Run_T_SV Real Value reads %r" %
          reader.text_of(set_point))
    reader.heard(set_point, "25.00", "Run_T_SV Real Value")
    print("Run/Stop Read Value, %s; Run_T_SV Real Value, %s" %
          (reader.text_of(run_stop), reader.text_of(set_point)))
    reader.press(rrp, "Close")

    # User parameters: the one register read, and the same register in the grid.
    reader.press(main, "RUP")
    rup = reader.window("RUP")
    reader.type_into(rup, "RegNo", "2")
    reader.press(rup, "Read")
    one_read = reader.value_field(rup, "Read Value")
    one_real = reader.value_field(rup, "Real Value")
    raw = reader.shown(one_read, "RUP Read Value")
    real = reader.shown(one_real, "RUP Real Value")
    reader.heard(one_real, real, "RUP Real Value")
    reader.press(rup, "All Read")
    grid = reader.named(rup, "All Read", pyatspi.ROLE_TABLE)
    table = grid.queryTable()
    headings = [table.getColumnDescription(c) for c in range(table.nColumns)]
    check("Read Value" in headings and "Real Value" in headings, "grid headings %s" % headings)
    raw_cell = table.getAccessibleAt(1, headings.index("Read Value"))
    real_cell = table.getAccessibleAt(1, headings.index("Real Value"))
    name_cell = table.getAccessibleAt(1, 0)
    reader.wait_for(lambda: raw_cell.name, "the grid's Read Value of register 2")
    check(name_cell.name == "UP 002", "the grid names register 2 %r" % name_cell.name)
    check(raw_cell.name == raw and real_cell.name == real,
          "grid cells %r, %r, the one read %r, %r" % (raw_cell.name, real_cell.name, raw, real))
    print("%s: %s %s, %s %s" % (name_cell.name, headings[headings.index("Read Value")],
                                raw_cell.name, "Real Value", real_cell.name))
    reader.press(rup, "Close")

    # Current values: scaled rows and the bit cells, whose state follows the row's bits.
    reader.press(main, "RCV")
    rcv = reader.window("RCV")
    reader.press(rcv, "Read")
    t_sv = reader.value_field(rcv, "T.SV Real Value")
    check(reader.shown(t_sv, "T.SV Real Value") == "25.00", "T.SV reads %r" % reader.text_of(t_sv))
    reader.heard(t_sv, "25.00", "T.SV Real Value")
    lit_cells = 0
    for row, count in (("I/S", 8), ("T/S", 8), ("RY", 12), ("OC", 8), ("DI", 8)):
        word = int(reader.shown(reader.value_field(rcv, row + " Read Value"), row))
        cells = reader.bit_cells(rcv, row)
        check(len(cells) == count, "%s has %d cells" % (row, len(cells)))
        for bit, cell in enumerate(cells):
            check("Text" in cell.get_interfaces(), "%s exposes no text" % cell.name)
            check(cell.name == row + " " + reader.text_of(cell),
                  "cell %r shows %r" % (cell.name, reader.text_of(cell)))
            state = cell.getState()
            lit = state.contains(pyatspi.STATE_CHECKED)
            check(lit == bool(word >> bit & 1),
                  "%s lit %s, the row's value %d" % (cell.name, lit, word))
            if lit:
                reader.heard_lit(cell)
                lit_cells += 1
    check(lit_cells > 0, "no bit cell lit")
    print("bit cells read, %d lit" % lit_cells)
    reader.press(rcv, "Close")

    # The display capture's progress.
    reader.press(main, "RCS")
    rcs = reader.window("RCS")
    progress = reader.named(rcs, "Capture progress", pyatspi.ROLE_PROGRESS_BAR)
    reader.press(rcs, "Read")
    reader.wait_for(lambda: progress.queryValue().currentValue == 100, "the capture")
    reader.wait_for(lambda: any(event.type.startswith("object:property-change:accessible-value")
                                and event.source == progress for event in reader.events),
                    "the value-changed event of the capture's progress")
    print("Capture progress, %d %%" % progress.queryValue().currentValue)
    reader.press(rcs, "Close")

    read_the_tools(reader, main, scratch)
    reader.press(main, "Trend")
    read_the_trend(reader)
    reader.press(main, "Quit")


def labelled(pyatspi, node):
    """The caption a screen reader says before a control: the label it is labelled by (a
    selector's own name on Linux is its current choice)."""
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for i in range(relation.getNTargets()):
                target = relation.getTarget(i)
                if target is not None and target.name:
                    return target.name
    return ""


def read_the_trend(reader):
    pyatspi = reader.pyatspi
    trend = reader.window("Trend")

    # Its controls, each by its caption.
    for name in ("Record...", "Close"):
        reader.named(trend, name, pyatspi.ROLE_PUSH_BUTTON)
    # A button that stays pressed: Qt gives it the role of a check box, checked while held.
    pause = [node for node in reader.all_named(trend, "Pause")
             if node.getRole() in (pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_TOGGLE_BUTTON)]
    check(len(pause) == 1, "%d Pause buttons" % len(pause))
    combos = []
    stack = [trend]
    while stack:
        node = stack.pop()
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is None:
                continue
            if child.getRole() == pyatspi.ROLE_COMBO_BOX:
                combos.append((labelled(pyatspi, child), child.name))
            else:
                stack.append(child)
    check(sorted(combos) == [("Interval", "1 s"), ("Span", "10 min")],
          "selectors and their choices %s" % combos)

    # The latest values, as the present-values window names them; the set values are the
    # simulator's set-points.
    fields = {name: reader.value_field(trend, name) for name in ("T.PV", "T.SV", "H.PV", "H.SV")}
    check(reader.shown(fields["T.SV"], "T.SV") == "25.00",
          "T.SV reads %r" % reader.text_of(fields["T.SV"]))
    check(reader.shown(fields["H.SV"], "H.SV") == "50.0",
          "H.SV reads %r" % reader.text_of(fields["H.SV"]))
    for name in ("T.PV", "H.PV"):
        value = float(reader.shown(fields[name], name))
        check(0 <= value <= 100, "%s reads %r" % (name, value))
    reader.heard(fields["T.SV"], "25.00", "the trend's T.SV")
    status = reader.value_field(trend, "Status")
    check(reader.shown(status, "Status") == "ok", "Status reads %r" % reader.text_of(status))
    print("Trend: " + ", ".join("%s %s" % (n, reader.text_of(f)) for n, f in fields.items()) +
          ", Status " + reader.text_of(status))

    # "Pause" holds, and says so.
    action = pause[0].queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    check(names, "Pause has no action")
    action.doAction(names.index("Press") if "Press" in names else 0)
    reader.wait_for(lambda: pause[0].getState().contains(pyatspi.STATE_CHECKED),
                    "Pause to be held")
    print("Pause held")
    reader.press(trend, "Close")


def main():
    program, simulator, data = (os.path.abspath(arg) for arg in sys.argv[1:4])
    services = Services()
    scratch = tempfile.mkdtemp(prefix="vq742-atspi-")
    try:
        env = start_environment(services, scratch)
        folder = os.path.join(scratch, "program")
        os.mkdir(folder)
        shutil.copy2(program, os.path.join(folder, "vq742"))
        # Beside the copy, as beside the built program: the name lists, and the serial-port
        # module the program loads when it opens a port.
        for name in os.listdir(data):
            if name.endswith(".TXT") or name == "vq742-serialport.so":
                os.symlink(os.path.join(data, name), os.path.join(folder, name))
        com1 = os.path.join(folder, "COM1")
        services.start([simulator, "--pty", "--link", com1], env)
        deadline = time.monotonic() + TIMEOUT
        while not os.path.exists(com1):
            check(time.monotonic() < deadline, "the simulator made no COM1")
            time.sleep(0.05)

        # The reader side talks to the same buses.
        os.environ.update({k: env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                                               "XDG_RUNTIME_DIR", "GSETTINGS_BACKEND")})
        program_env = dict(env)
        program_env.update({"QT_QPA_PLATFORM": "xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        # Empty folders of its own: no port link of the user's comes before the simulator.
        for variable, name in (("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data")):
            program_env[variable] = os.path.join(scratch, name)
            os.mkdir(program_env[variable])
        reader = Reader()
        app = services.start([os.path.join(folder, "vq742")], program_env)
        reader.attach(app)
        read_the_program(reader, scratch)
        app.wait(timeout=TIMEOUT)
        check(app.returncode == 0, "the program ended with %s" % app.returncode)

        print("PASS")
        return 0
    except (Failure, FileNotFoundError) as failure:
        print("FAIL:", failure)
        return 1
    finally:
        services.stop()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
