#!/usr/bin/python3
"""Runs Vistrel in a real X session (Xvfb, openbox, an accessibility bus) and
uses it as a person would: starts it with a remembered picture in a plain and
in a protected folder, answers the password, opens help with F1, moves to the
next file, closes with Alt+F4 and starts again. What is on show is read from
the accessibility tree, as a screen reader reads it, and what is kept from the
settings file. Each start is repeated to catch faults that only show at times.

Usage: desktop_session_check.py --program build/bin/vistrel --protect build/bin/vistrel-protect [--starts N]
Prints "N passed, N failed" as its last line; exits non-zero on any failure.
"""
import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PASSWORD = "letmein"

# Walks the accessibility tree of the running Vistrel and prints one JSON
# object per element. Run in a fresh process each time: the bus is read anew.
DUMP = r"""
import json, sys, pyatspi
out = []
def walk(acc, depth):
    if acc is None or depth > 25:
        return
    try:
        states = acc.getState().getStates()
        out.append({"role": acc.getRoleName(), "name": acc.name or "",
                    "description": acc.description or "",
                    "showing": pyatspi.STATE_SHOWING in states,
                    "selected": pyatspi.STATE_SELECTED in states})
        n = acc.childCount
    except Exception:
        return
    for i in range(min(n, 500)):
        try:
            walk(acc.getChildAtIndex(i), depth + 1)
        except Exception:
            pass
for app in pyatspi.Registry.getDesktop(0):
    if app is not None and "vistrel" in (app.name or "").lower():
        walk(app, 0)
print(json.dumps(out))
"""


class Failure(Exception):
    pass


class Session:
    """An X server, a window manager and an accessibility bus for the checks."""

    def __init__(self, workdir):
        self.workdir = workdir
        self.processes = []

    def __enter__(self):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24",
                                 "-nolisten", "tcp"], pass_fds=(write_end,),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        self.processes.append(xvfb)
        display = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not display.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise Failure("Xvfb did not start")
                display += chunk
        os.environ["DISPLAY"] = ":" + display.decode().strip()
        os.environ["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        os.environ["QT_QPA_PLATFORM"] = "xcb"
        self.processes.append(subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL))
        self.processes.append(subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(1)  # the window manager and the bus settle
        return self

    def __exit__(self, *exc):
        for p in reversed(self.processes):
            p.terminate()
        for p in self.processes:
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                p.kill()


def accessible_tree():
    try:
        result = subprocess.run([sys.executable, "-c", DUMP], capture_output=True, text=True, timeout=15)
    except subprocess.TimeoutExpired:
        return []  # a bus that does not answer is waited out like a tree without the element
    try:
        return json.loads(result.stdout or "[]")
    except json.JSONDecodeError:
        return []


def wait_for(what, condition, program, timeout=30.0):
    """Polls the accessibility tree until condition(tree) holds."""
    deadline = time.monotonic() + timeout
    tree = []
    while time.monotonic() < deadline:
        if program.poll() is not None:
            raise Failure(f"the program ended (status {program.returncode}) while waiting for {what}")
        tree = accessible_tree()
        if condition(tree):
            return tree
        time.sleep(0.3)
    names = sorted({f"{e['role']}:{e['name']}:{e['description']}" for e in tree if e["showing"]})
    raise Failure(f"timed out waiting for {what}; showing: {names[:60]}")


def picture_on_show(tree):
    for e in tree:
        if e["name"] == "Picture":
            return e["description"]
    return None


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=20)


def activate(title):
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title],
                         capture_output=True, text=True, timeout=20).stdout.split()
    if not ids:
        raise Failure(f"no window named {title!r}")
    xdotool("windowactivate", "--sync", ids[-1])


class Checks:
    def __init__(self, args, root):
        self.args = args
        self.root = root
        self.home = os.path.join(root, "home")
        self.config = os.path.join(root, "config")
        self.settings = os.path.join(self.config, "Torvenna", "Vistrel.reg")
        self.pictures = os.path.join(self.home, "Pictures")
        self.plain = os.path.join(self.pictures, "plain")
        self.secret = os.path.join(self.pictures, "secret")
        self.metafiles = os.path.join(self.pictures, "metafiles")
        self.passed = 0
        self.failed = 0

    def make_pictures(self):
        from PIL import Image
        for folder, files in ((self.plain, {"a.png": (40, 30), "b.png": (50, 20), "c.png": (33, 44)}),
                              (self.secret, {"d.png": (64, 48), "e.png": (20, 60)})):
            os.makedirs(folder, exist_ok=True)
            for name, size in files.items():
                Image.new("RGB", size, (200, 40, 40)).save(os.path.join(folder, name))
        subprocess.run([self.args.protect, self.secret], input=PASSWORD + "\n", text=True, check=True,
                       capture_output=True, timeout=30)

    def write_settings(self, folder, picture):
        os.makedirs(os.path.dirname(self.settings), exist_ok=True)
        values = {"LastHomePath": self.pictures, "LastSelectedPath": folder,
                  "CurrentViewFileName": os.path.join(folder, picture)}
        with open(self.settings, "w", newline="") as f:
            f.write("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Torvenna Vistrel v1.00\\Main]\r\n")
            for key, value in values.items():
                f.write(f'"{key}"="{value}"\r\n')

    def settings_value(self, key):
        with open(self.settings, encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith(f'"{key}"='):
                    return line.split("=", 1)[1].strip().strip('"').replace("\\\\", "\\")
        return None

    def start(self):
        env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=self.config)
        return subprocess.Popen([self.args.program], env=env, stdout=subprocess.DEVNULL,
                                stderr=open(os.path.join(self.root, "program.log"), "a"))

    def close(self, program):
        activate("Torvenna Vistrel")
        xdotool("key", "alt+F4")
        try:
            status = program.wait(timeout=20)
        except subprocess.TimeoutExpired:
            program.kill()
            raise Failure("the program did not end after Alt+F4")
        if status != 0:
            raise Failure(f"the program ended with status {status}")

    def shows(self, program, name, size):
        expected = f"{name}, {size[0]} by {size[1]} pixels"
        wait_for(f"{expected!r} on show", lambda t: picture_on_show(t) == expected, program)

    def expect(self, what, actual, expected):
        if actual != expected:
            raise Failure(f"{what}: {actual!r}, expected {expected!r}")

    def expect_kept(self, folder, picture):
        """The settings file keeps the picture on show, its folder and the home folder."""
        self.expect("remembered picture", self.settings_value("CurrentViewFileName"), os.path.join(folder, picture))
        self.expect("remembered folder", self.settings_value("LastSelectedPath"), folder)
        self.expect("remembered home folder", self.settings_value("LastHomePath"), self.pictures)

    def run(self, name, check):
        started = time.monotonic()
        try:
            check()
            self.passed += 1
            print(f"PASS {name} ({time.monotonic() - started:.1f} s)", flush=True)
        except Failure as failure:
            self.failed += 1
            print(f"FAIL {name}: {failure}", flush=True)
            subprocess.run(["pkill", "-f", self.args.program], check=False)

    def plain_folder_round_trip(self):
        self.write_settings(self.plain, "b.png")
        program = self.start()
        self.shows(program, "b.png", (50, 20))
        # F1 opens the help window.
        activate("Torvenna Vistrel")
        xdotool("key", "F1")
        wait_for("the help window", lambda t: any(e["name"] == "Vistrel Help" and e["showing"] for e in t),
                 program)
        activate("Vistrel Help")
        xdotool("key", "alt+F4")
        wait_for("the help window to close", lambda t: not any(e["name"] == "Vistrel Help" and e["showing"]
                                                               for e in t), program)
        # A click on a row shows its picture, and the arrow key moves on.
        activate("Torvenna Vistrel")
        self.click_on("a.png")
        self.shows(program, "a.png", (40, 30))
        xdotool("key", "Down")
        self.shows(program, "b.png", (50, 20))
        xdotool("key", "Down")
        self.shows(program, "c.png", (33, 44))
        self.close(program)
        self.expect_kept(self.plain, "c.png")
        # The next start shows it again.
        program = self.start()
        self.shows(program, "c.png", (33, 44))
        self.close(program)

    def click_on(self, name):
        """Clicks the middle of the showing element of that name."""
        out = subprocess.run([sys.executable, "-c", r"""
import sys, pyatspi
want = sys.argv[1]
def find(acc, depth=0):
    if acc is None or depth > 25: return None
    try:
        if acc.name == want and pyatspi.STATE_SHOWING in acc.getState().getStates():
            return acc
        for i in range(acc.childCount):
            r = find(acc.getChildAtIndex(i), depth + 1)
            if r: return r
    except Exception:
        return None
for app in pyatspi.Registry.getDesktop(0):
    if app is not None and "vistrel" in (app.name or "").lower():
        found = find(app)
        if found:
            e = found.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            print(e.x + e.width // 2, e.y + e.height // 2)
            break
""", name], capture_output=True, text=True, timeout=30).stdout.split()
        if len(out) != 2:
            raise Failure(f"nothing named {name!r} on show")
        xdotool("mousemove", "--sync", out[0], out[1], "click", "1")

    def protected_folder_start(self):
        self.write_settings(self.secret, "d.png")
        program = self.start()
        wait_for("the password dialog", lambda t: any(e["name"] == "Enter the password" and e["showing"]
                                                      for e in t), program)
        # The dialog has the keyboard as it opens.
        xdotool("type", "--delay", "20", PASSWORD)
        xdotool("key", "Return")
        self.shows(program, "d.png", (64, 48))
        self.close(program)
        self.expect_kept(self.secret, "d.png")

    def metafile_folder_start(self):
        # Slow-to-draw pictures among many: the folder is read in several
        # batches while the first ones load.
        self.write_settings(self.metafiles, "Eg.wmf")
        program = self.start()
        wait_for("'Eg.wmf' on show", lambda t: (picture_on_show(t) or "").startswith("Eg.wmf, "), program)
        self.close(program)
        self.expect_kept(self.metafiles, "Eg.wmf")

    def all(self):
        self.make_pictures()
        self.run("a remembered picture shows, F1 opens help, Down moves on, Alt+F4 keeps it",
                 self.plain_folder_round_trip)
        samples = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "shared", "samples", "wmf")
        if os.path.isdir(samples):
            shutil.copytree(samples, self.metafiles)
        for i in range(self.args.starts):
            self.run(f"a remembered picture in a protected folder shows after the password (start {i + 1})",
                     self.protected_folder_start)
            if os.path.isdir(self.metafiles):
                self.run(f"a remembered metafile among 17 shows at start (start {i + 1})", self.metafile_folder_start)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--protect", required=True)
    parser.add_argument("--starts", type=int, default=4)
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)
    args.protect = os.path.abspath(args.protect)

    missing = [tool for tool in ("Xvfb", "openbox", "xdotool", "dbus-run-session") if not shutil.which(tool)]
    if missing:
        print(f"missing tools: {' '.join(missing)} (scripts/install-deps.sh installs them)")
        print("0 passed, 1 failed")
        return 1
    # The accessibility bus lives in a session bus of its own.
    if not os.environ.get("VISTREL_E2E_BUS"):
        os.environ["VISTREL_E2E_BUS"] = "1"
        return subprocess.call(["dbus-run-session", "--", sys.executable, *sys.argv])

    root = tempfile.mkdtemp(prefix="vistrel-e2e.")
    os.environ["XDG_RUNTIME_DIR"] = os.path.join(root, "run")
    os.makedirs(os.environ["XDG_RUNTIME_DIR"], mode=0o700)
    checks = Checks(args, root)
    try:
        with Session(root):
            checks.all()
    except Failure as failure:
        checks.failed += 1
        print(f"FAIL session: {failure}")
    finally:
        log = os.path.join(root, "program.log")
        if checks.failed and os.path.exists(log):
            print("--- program output ---")
            print(open(log, errors="replace").read()[-4000:])
        shutil.rmtree(root, ignore_errors=True)
    print(f"{checks.passed} passed, {checks.failed} failed")
    return 0 if checks.failed == 0 else 1


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    sys.exit(main())
