"""Runs the real qkl program the way a person does, for the acceptance tests.

One Harness per test program: an Xvfb display of its own, the development server on free
loopback ports with the configuration written by scripts/run-config.sh (the one scripts/run.sh
writes), and the program as built, started with the same command line as scripts/run.sh. The
program is found and driven through the desktop's accessibility interface (AT-SPI), and by
xdotool for the raw gestures a person makes with the mouse and keyboard. The caller provides the
D-Bus session (the tests run under dbus-run-session).
"""

import ctypes
import json
import os
import plistlib
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

import pyatspi
from gi.repository import GLib

SOURCE_DIR = os.environ["QKL_SOURCE_DIR"]
PROGRAM = os.environ["QKL_PROGRAM"]
SERVER = os.environ["QKL_DEVSERVER"]
# Slower builds (the sanitizer one) get more time for every wait.
SLOWNESS = float(os.environ.get("QKL_ACCEPTANCE_SLOWNESS", "1"))

SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "ThreadSanitizer")


class Failure(Exception):
    pass


def log(text):
    print(text, flush=True)


def free_ports(count):
    """Ports nothing listens on now, all different (held open together while chosen)."""
    sockets = []
    try:
        for _ in range(count):
            s = socket.socket()
            s.bind(("127.0.0.1", 0))
            sockets.append(s)
        return [s.getsockname()[1] for s in sockets]
    finally:
        for s in sockets:
            s.close()


def wait_for(what, probe, timeout=10.0, interval=0.1):
    """Polls `probe` until it answers something true; fails with `what` after `timeout` s."""
    deadline = time.monotonic() + timeout * SLOWNESS
    while True:
        try:
            value = probe()
        except GLib.Error:
            # A node left the tree while the probe read it (a row remade as the list changes):
            # not yet, ask again.
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(interval)


class Harness:
    def __init__(self):
        if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            raise Failure("no D-Bus session: run under dbus-run-session")
        self.folder = tempfile.mkdtemp(prefix="qkl-acceptance-")
        self.processes = []
        self.app = None
        self.display = self._start_display()
        self.ports = dict(zip(("message", "account", "storage", "push", "web"), free_ports(5)))
        self.resources = os.path.join(self.folder, "resources")
        env = dict(os.environ, QKL_PORT=str(self.ports["message"]), QKL_ACCOUNT_PORT=str(self.ports["account"]),
                   QKL_STORAGE_PORT=str(self.ports["storage"]), QKL_PUSH_PORT=str(self.ports["push"]),
                   QKL_WEB_PORT=str(self.ports["web"]))
        subprocess.run(["bash", os.path.join(SOURCE_DIR, "scripts", "run-config.sh"), self.resources], env=env, check=True)
        self._start_server()
        self._wait_for_accessibility_bus()

    # -- the display, the accessibility bus and the server

    def _wait_for_accessibility_bus(self):
        """The session starts the accessibility bus and its registry on first use; a program that
        asks for the bus before it answers never joins the tree. Started here, before any program."""
        def answers():
            reply = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                                    "org.a11y.Bus.GetAddress"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                   text=True)
            return reply.returncode == 0 and "unix:" in reply.stdout
        wait_for("the accessibility bus", answers, timeout=30)
        wait_for("the accessibility registry", lambda: pyatspi.Registry.getDesktop(0) is not None, timeout=30)

    def _start_display(self):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        self.processes.append(xvfb)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise Failure("Xvfb did not start")
                number += chunk
        return ":" + number.decode().strip()

    def _start_server(self):
        self.server_log = open(os.path.join(self.folder, "server.log"), "w+")
        env = dict(os.environ, QKL_RESOURCE_DIR=self.resources)
        server = subprocess.Popen([SERVER, "--port", str(self.ports["message"]), "--account-port", str(self.ports["account"]),
                                   "--storage-port", str(self.ports["storage"]), "--web-port", str(self.ports["web"]),
                                   "--log-requests"], env=env, stdout=self.server_log, stderr=subprocess.STDOUT)
        self.processes.append(server)
        self.server = server

        def listening():
            if server.poll() is not None:
                raise Failure("the development server stopped: " + self.server_output())
            with socket.socket() as s:
                return s.connect_ex(("127.0.0.1", self.ports["message"])) == 0
        wait_for("the development server", listening)

    def server_output(self):
        self.server_log.flush()
        with open(self.server_log.name) as f:
            return f.read()

    def server_requests(self, server="message server"):
        """The names of the requests `server` ("message server" or "account service") answered so
        far, in order."""
        prefix = server + ": request "
        return [line[len(prefix):].strip() for line in self.server_output().splitlines() if line.startswith(prefix)]

    def push(self, user_id, payload, count=None):
        body = {"userId": user_id, "payload": payload}
        if count is not None:
            body["count"] = count
        request = urllib.request.Request("http://127.0.0.1:%d/push/send" % self.ports["push"], data=json.dumps(body).encode(),
                                         headers={"Content-Type": "application/json"}, method="POST")
        with urllib.request.urlopen(request, timeout=5) as reply:
            return json.load(reply)

    # -- the program

    def new_data_folder(self, guide_seen=True):
        """An empty data folder; with `guide_seen`, one where the guide of this version was
        already swiped through, as on a second start."""
        folder = tempfile.mkdtemp(prefix="data-", dir=self.folder)
        if guide_seen:
            with open(os.path.join(self.resources, "Info.plist"), "rb") as f:
                info = plistlib.load(f)
            version = "%s.%s" % (info["CFBundleShortVersionString"], info["CFBundleVersion"])
            values = {"QKLCommonProfileManager_versionNumber": {"type": "string", "value": version}}
            with open(os.path.join(folder, "defaults.json"), "w") as f:
                json.dump({"format": 1, "values": values}, f)
        return folder

    def start_app(self, data_folder=None, link=None):
        """Starts qkl as scripts/run.sh does and waits until its window is in the tree."""
        self.stop_app()
        data_folder = data_folder or self.new_data_folder()
        env = dict(os.environ, DISPLAY=self.display, QKL_RESOURCE_DIR=self.resources, QT_QPA_PLATFORM="xcb",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
        env.pop("WAYLAND_DISPLAY", None)
        command = [PROGRAM, "--server", "http://127.0.0.1:%d" % self.ports["message"], "--data-dir", data_folder]
        if link:
            command.append(link)
        for attempt in range(3):
            self.app_log = open(os.path.join(self.folder, "app-%d.log" % len(self.processes)), "w+")
            process = subprocess.Popen(command, env=env, stdout=self.app_log, stderr=subprocess.STDOUT)
            self.processes.append(process)
            self.app = App(self, process, data_folder)
            try:
                self.app.wait_until_shown(timeout=20)
                return self.app
            except Failure:
                self.app.check_alive()
                # On a loaded machine a program now and then misses the accessibility bus at its
                # start and never joins the tree, though its window is up: that is the desktop's
                # fault, not the program's, and a person would not notice. A program without
                # its window fails here.
                try:
                    window = self.xdotool("search", "--onlyvisible", "--pid", process.pid)
                except subprocess.CalledProcessError:
                    window = []
                if not window or attempt == 2:
                    raise
                log("      (the program's window is up but not in the accessibility tree: started again)")
                self.stop_app()

    def stop_app(self):
        if self.app:
            self.app.close()
            self.app = None

    def close(self):
        self.stop_app()
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if os.environ.get("QKL_ACCEPTANCE_KEEP"):
            log("kept: " + self.folder)
        else:
            shutil.rmtree(self.folder, ignore_errors=True)

    def set_wm_state(self, window, state):
        """Sets the window's WM_STATE (1 normal, 3 iconic) as a window manager does when it
        minimises or restores a window; the display runs none."""
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                        ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = x11.XOpenDisplay(self.display.encode())
        if not display:
            raise Failure("cannot open display " + self.display)
        try:
            atom = x11.XInternAtom(display, b"WM_STATE", 0)
            data = (ctypes.c_long * 2)(state, 0)  # format 32 items are longs in Xlib
            x11.XChangeProperty(display, int(window), atom, atom, 32, 0, data, 2)  # PropModeReplace
        finally:
            x11.XCloseDisplay(display)

    def xdotool(self, *args):
        """Runs xdotool on this display; its output split in words."""
        done = subprocess.run(["xdotool"] + [str(a) for a in args], env=dict(os.environ, DISPLAY=self.display),
                              check=True, capture_output=True, text=True)
        return done.stdout.split()


class App:
    """The running program as its accessibility tree shows it."""

    def __init__(self, harness, process, data_folder):
        self.harness = harness
        self.process = process
        self.data_folder = data_folder
        self.root = None

    # -- health

    def output(self):
        self.harness.app_log.flush()
        with open(self.harness.app_log.name, errors="replace") as f:
            return f.read()

    def check_alive(self):
        """Fails when the program ended on its own or a sanitizer reported."""
        code = self.process.poll()
        output = self.output()
        for mark in SANITIZER_MARKS:
            if mark in output:
                raise Failure("sanitizer report:\n" + tail(output))
        if code is not None:
            how = "signal %s" % signal.Signals(-code).name if code < 0 else "status %d" % code
            raise Failure("the program ended (%s):\n%s" % (how, tail(output)))

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10 * SLOWNESS)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    # -- the tree

    def wait_until_shown(self, timeout=30):
        def found():
            self.check_alive()
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                child = desktop.getChildAtIndex(i)
                try:
                    if child is not None and child.get_process_id() == self.process.pid and child.childCount > 0:
                        return child
                except Exception:
                    continue
            return None
        self.root = wait_for("the program's window in the accessibility tree", found, timeout=timeout)
        self.focus()

    def window_id(self):
        windows = wait_for("the program's X window",
                           lambda: self.harness.xdotool("search", "--onlyvisible", "--pid", self.process.pid), timeout=10)
        return windows[0]

    def focus(self):
        """Gives the window the keyboard, as a click on it does under a window manager (the
        display has none)."""
        self.harness.xdotool("windowfocus", "--sync", self.window_id())

    def nodes(self, showing_only=True, max_depth=60):
        """Every node of the window's tree (shown ones only, by default), depth first, down to
        `max_depth`."""
        return self._walk(None, showing_only, max_depth, first_only=False)

    def _walk(self, match, showing_only, max_depth, first_only):
        """The nodes that `match` accepts (every node when it is None), depth first. Each node
        is asked over the bus only for what the walk needs, and a walk for the first match
        stops there: a wait polls the tree several times a second, and every question is a
        round trip to the program."""
        found = []
        # The client library keeps names and states it read once; what the program shows now counts.
        try:
            self.root.clear_cache()
        except Exception:
            pass

        def visit(node, depth):
            if node is None or depth > max_depth:
                return False
            try:
                if showing_only and depth > 1 and not node.getState().contains(pyatspi.STATE_SHOWING):
                    return False
                if match is None or match(node):
                    found.append(node)
                    if first_only:
                        return True
                for i in range(node.childCount):
                    if visit(node.getChildAtIndex(i), depth + 1):
                        return True
            except Exception:
                pass  # a node that went away while we looked
            return False
        visit(self.root, 0)
        return found

    @staticmethod
    def _matcher(role, name, contains):
        roles = (role,) if isinstance(role, str) else role

        def match(node):
            try:
                if roles and node.getRoleName() not in roles:
                    return False
                if name is not None and node.name != name:
                    return False
                return contains is None or contains in (node.name or "")
            except Exception:
                return False
        return match

    def find_all(self, role=None, name=None, contains=None, max_depth=60):
        return self._walk(self._matcher(role, name, contains), True, max_depth, first_only=False)

    def find(self, role=None, name=None, contains=None, timeout=10.0, max_depth=60):
        """The first node that matches, waited for. A node shown only for a moment (a tip) is
        found with a small `max_depth`: a walk of the whole tree (a web page's included) can take
        longer than the node stays."""
        match = self._matcher(role, name, contains)

        def probe():
            self.check_alive()
            nodes = self._walk(match, True, max_depth, first_only=True)
            return nodes[0] if nodes else None
        what = "%s %s" % (role or "node", repr(name if name is not None else contains))
        try:
            return wait_for(what, probe, timeout=timeout, interval=0.2)
        except Failure:
            self.check_alive()  # a program that ended says so rather than "timed out"
            raise Failure("timed out waiting for %s; the tree shows:\n%s" % (what, self.describe()))

    def gone(self, role=None, name=None, timeout=10.0):
        wait_for("%s %r to go" % (role, name), lambda: self.check_alive() or not self.find_all(role, name), timeout=timeout)

    def settled(self, nodes, timeout=10.0):
        """Waits until `nodes` stop moving (a screen sliding or fading in takes no press yet) and
        returns them."""
        def places():
            return [tuple(node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)) for node in nodes]
        last = [places()]

        def still():
            time.sleep(0.3)
            now = places()
            same = now == last[0]
            last[0] = now
            return same
        wait_for("the screen to settle", still, timeout=timeout)
        return nodes

    def describe(self):
        lines = []
        for node in self.nodes():
            try:
                lines.append("%s %r %s" % (node.getRoleName(), node.name, node.description or ""))
            except Exception:
                pass
        return "\n".join(lines)

    # -- what a person does

    def center(self, node):
        extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return extents.x + extents.width // 2, extents.y + extents.height // 2

    def click(self, node):
        x, y = self.center(node)
        self.harness.xdotool("mousemove", x, y, "click", 1)

    def scroll_to(self, within, role=None, name=None, contains=None, timeout=30.0):
        """A row below the fold: rolls the mouse wheel over the list `within` until the row is
        in the tree (a table makes only the rows it shows)."""
        def probe():
            self.check_alive()
            nodes = self.find_all(role, name, contains)
            if nodes:
                return nodes[0]
            # The system notice comes a few seconds after the window does and holds the wheel
            # until it is answered; a person answers it and goes on scrolling.
            for button in self.find_all("push button", "知道了"):
                self.press(button)
            # Three notches a look, as a person rolls a wheel: a row shorter than the list's
            # window cannot slip past between two looks.
            x, y = self.center(within)
            self.harness.xdotool("mousemove", x, y, "click", "--repeat", 3, "--delay", 30, 5)
            return None
        what = "%s %s below the fold" % (role or "node", repr(name if name is not None else contains))
        try:
            return wait_for(what, probe, timeout=timeout, interval=0.5)
        except Failure:
            self.check_alive()
            raise Failure("timed out waiting for %s; the tree shows:\n%s" % (what, self.describe()))

    def press(self, node):
        """Presses a button, row, tab or link as a screen reader does: its first action."""
        action = node.queryAction()
        try:
            action.doAction(0)
        except GLib.Error as error:
            # The call went out, but a busy program (a screen it opens, a loaded machine) answered
            # after the bus stopped waiting; what the flow waits for next shows whether it worked.
            if "Did not receive a reply" not in str(error):
                raise

    def type_into(self, field, text):
        """Clicks into the field, clears it, and types `text` key by key."""
        self.focus()
        self.click(field)
        self.harness.xdotool("key", "ctrl+a", "BackSpace")
        self.harness.xdotool("type", "--delay", 30, text)

    def text_of(self, field):
        text = field.queryText()
        return text.getText(0, text.characterCount)

    # -- the screens

    def sign_in(self, name, password):
        self.type_into(self.find("text", "手机号/用户名"), name)
        # Qt names a password field's role "password text" or plain "text", by version.
        self.type_into(self.find(("password text", "text"), "密码"), password)
        self.press(self.find("push button", "登录"))

    def tabs(self, timeout=15.0):
        bar = self.find("page tab list", timeout=timeout)
        return [bar.getChildAtIndex(i) for i in range(bar.childCount) if bar.getChildAtIndex(i).getRoleName() == "page tab"]


def tail(text, lines=40):
    return "\n".join(text.splitlines()[-lines:])


class Flow:
    """One flow: `expected` names the known fault it fails on today (reported, not failed),
    `skip` why it cannot run yet, `needs` the flow whose success it builds on (when that one
    failed, this one is not run and counts as failed for the same reason)."""

    def __init__(self, name, run=None, expected=None, skip=None, needs=None):
        self.name, self.run, self.expected, self.skip, self.needs = name, run, expected, skip, needs


def run(flows):
    """Runs `flows` in order, each in a process of its own with its own display, D-Bus session,
    accessibility bus and development server, so that nothing one flow leaves behind (a program
    that is slow to go, wrong passwords counted at the server) reaches the next. The process fails
    when a flow fails unexpectedly."""
    flows = _this_shard(flows)
    only = os.environ.get("QKL_ACCEPTANCE_FLOW")
    if only is not None:
        flow = next((flow for flow in flows if flow.name == only), None)
        if flow is None:
            log("none of this share's flows is named \"%s\"" % only)
            sys.exit(0)
        if os.environ.get("QKL_ACCEPTANCE_CHILD"):
            sys.exit(0 if _run_one(flow) else 1)
        # Named by a person: run as in the list, in a session of its own, so that two runs
        # started side by side do not share an accessibility bus.
        sys.exit(0 if _run_in_child(flow)[0] else 1)
    failed = {}
    unexpected = []
    for flow in flows:
        if flow.skip:
            log("SKIP  %s: %s" % (flow.name, flow.skip))
            continue
        if flow.needs in failed:
            failed[flow.name] = "not run: \"%s\" failed (%s)" % (flow.needs, failed[flow.needs])
            log("FAIL  %s: %s" % (flow.name, failed[flow.name]))
            if not flow.expected:
                unexpected.append(flow.name)
            continue
        passed, lines = _run_in_child(flow)
        if not passed:
            reports = [line for line in lines if line.startswith(("FAIL  ", "XFAIL "))]
            failed[flow.name] = reports[0].split(": ", 1)[-1] if reports else "the flow's process failed"
            if not any(line.startswith("XFAIL ") for line in lines):
                unexpected.append(flow.name)
    if unexpected:
        log("failed: " + ", ".join(unexpected))
        sys.exit(1)


def _run_in_child(flow):
    """Runs `flow` in a process of its own under a D-Bus session of its own; prints its report and
    answers whether it passed, with its output's lines."""
    # A runtime folder of its own: the accessibility bus keeps its socket there, and two runs
    # on one machine that share it join each other's bus.
    runtime = tempfile.mkdtemp(prefix="qkl-acceptance-runtime-")
    try:
        child = subprocess.run(["dbus-run-session", "--", sys.executable, "-u", os.path.abspath(sys.argv[0])],
                               env=dict(os.environ, QKL_ACCEPTANCE_FLOW=flow.name, QKL_ACCEPTANCE_CHILD="1",
                                        XDG_RUNTIME_DIR=runtime),
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    finally:
        shutil.rmtree(runtime, ignore_errors=True)
    lines = child.stdout.splitlines()
    # The flow's own report, without the session daemons' chatter.
    for line in lines:
        if not line.startswith("dbus-daemon[") and "SpiRegistry daemon is running" not in line:
            print(line, flush=True)
    return child.returncode == 0, lines


def _this_shard(flows):
    """The flows of this process's share when QKL_ACCEPTANCE_SHARD is "i/n": every n-th flow from
    the i-th on, so that each share takes its turn on slow and quick flows alike. A flow whose
    `needs` is in another share runs whatever that one did."""
    shard = os.environ.get("QKL_ACCEPTANCE_SHARD")
    if not shard:
        return flows
    index, count = (int(part) for part in shard.split("/"))
    if not 1 <= index <= count:
        raise SystemExit("QKL_ACCEPTANCE_SHARD: %s is not i/n with 1 <= i <= n" % shard)
    return flows[index - 1::count]


def _run_one(flow):
    """Runs one flow on a harness of its own; True unless it failed unexpectedly (an expected
    failure returns False too, reported as XFAIL, so that flows needing it are not run)."""
    harness = Harness()
    started = time.monotonic()
    error = None
    try:
        flow.run(harness)
    except Exception as raised:  # noqa: BLE001 - any fault of a flow is its result
        error = str(raised) or type(raised).__name__
    finally:
        harness.close()
    seconds = time.monotonic() - started
    if error is None:
        if flow.expected:
            log("XPASS %s (%.1f s): passes now; take off its mark (%s)" % (flow.name, seconds, flow.expected))
        else:
            log("PASS  %s (%.1f s)" % (flow.name, seconds))
        return True
    if flow.expected:
        log("XFAIL %s (%.1f s): %s\n      known fault: %s" % (flow.name, seconds, error.splitlines()[0], flow.expected))
    else:
        log("FAIL  %s (%.1f s): %s" % (flow.name, seconds, error))
    return False


def first_line(error):
    text = str(error)
    return text.splitlines()[0] if text else type(error).__name__
