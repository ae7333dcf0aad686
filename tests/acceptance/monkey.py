"""The monkey: random taps, drags, typing and key presses sent to the running program for a
bounded time, signed out and then signed in. Fails on a crash, a sanitizer report or a hang,
and prints the seed and the last events so that a failure can be replayed:

  QKL_MONKEY_SEED=<seed> QKL_MONKEY_SECONDS=<seconds> ctest --preset default -R acceptance.monkey

QKL_MONKEY_SECONDS (default 60) is the whole run, half of it signed out.
"""

import collections
import os
import random
import sys
import time

from gi.repository import Atspi

from harness import Failure, Harness, log, tail, wait_for

SEED = int(os.environ.get("QKL_MONKEY_SEED", "20261215"))
SECONDS = float(os.environ.get("QKL_MONKEY_SECONDS", "60"))
# An answer slower than this from the program's accessibility tree counts as a hang.
HANG_MS = int(float(os.environ.get("QKL_ACCEPTANCE_SLOWNESS", "1")) * 10000)
KEYS = ["Return", "Escape", "Tab", "BackSpace", "Left", "Right", "Up", "Down", "space", "Home", "End", "Delete"]
TEXT = "abcdefghijklmnopqrstuvwxyz0123456789_ "


class Monkey:
    def __init__(self, harness, rng):
        self.harness = harness
        self.rng = rng
        self.events = collections.deque(maxlen=30)
        self.count = 0

    def window(self):
        frame = self.harness.app.root.getChildAtIndex(0)
        extents = frame.queryComponent().getExtents(0)  # desktop coordinates
        return extents.x, extents.y, extents.width, extents.height

    def point(self, box):
        x, y, w, h = box
        return x + self.rng.randrange(max(w, 1)), y + self.rng.randrange(max(h, 1))

    def step(self, box):
        kind = self.rng.choices(["tap", "drag", "type", "key"], weights=[5, 2, 2, 2])[0]
        xdo = self.harness.xdotool
        if kind == "tap":
            x, y = self.point(box)
            event = ("tap", x, y)
            self.events.append(event)
            xdo("mousemove", x, y, "click", 1)
        elif kind == "drag":
            (x0, y0), (x1, y1) = self.point(box), self.point(box)
            event = ("drag", x0, y0, x1, y1)
            self.events.append(event)
            xdo("mousemove", x0, y0, "mousedown", 1)
            for i in range(1, 6):
                xdo("mousemove", x0 + (x1 - x0) * i // 5, y0 + (y1 - y0) * i // 5)
            xdo("mouseup", 1)
        elif kind == "type":
            text = "".join(self.rng.choice(TEXT) for _ in range(self.rng.randint(1, 8)))
            self.events.append(("type", text))
            xdo("type", "--delay", 10, text)
        else:
            key = self.rng.choice(KEYS)
            self.events.append(("key", key))
            xdo("key", key)
        self.count += 1

    def run_for(self, seconds):
        deadline = time.monotonic() + seconds
        self.harness.app.focus()
        while time.monotonic() < deadline:
            app = self.harness.app
            app.check_alive()
            try:
                box = self.window()  # also the hang check: the tree must answer
            except Exception as error:  # noqa: BLE001 - a tree that does not answer is the fault
                app.check_alive()
                raise Failure("the program does not answer its accessibility tree (hang?): %s" % error)
            self.step(box)
            time.sleep(0.05)
        time.sleep(1)
        self.harness.app.check_alive()
        self.window()


def main():
    Atspi.set_timeout(HANG_MS, HANG_MS * 3)
    rng = random.Random(SEED)
    log("monkey: seed %d, %.0f s" % (SEED, SECONDS))
    harness = Harness()
    monkey = Monkey(harness, rng)
    try:
        harness.start_app()
        monkey.run_for(SECONDS / 2)
        log("monkey: %d events signed out" % monkey.count)
        app = harness.start_app()
        try:
            app.sign_in("teacher_wang", "demo123")
            app.tabs()
        except Failure as error:
            log("monkey: could not sign in (%s); the rest runs signed out" % str(error).splitlines()[0])
        monkey.run_for(SECONDS / 2)
        log("monkey: %d events in all" % monkey.count)
    except Exception as error:  # noqa: BLE001 - every fault ends the run with its replay data
        log("monkey: FAILED with seed %d after %d events: %s" % (SEED, monkey.count, error))
        log("monkey: the last events:")
        for event in monkey.events:
            log("  %r" % (event,))
        if harness.app:
            log("monkey: the program's last output:\n" + tail(harness.app.output()))
        harness.close()
        sys.exit(1)
    harness.close()


if __name__ == "__main__":
    main()
