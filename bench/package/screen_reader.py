#!/usr/bin/env python3
"""A screen reader's load on the window during a download, for the package benchmark.

Run in the window's AT-SPI session:  screen_reader.py PID
Listens for the events a screen reader follows (so the window's accessibility bridge sends
them), finds the process's progress bar, prints "ready", then reads the bar's value and the
texts around it every 50 ms until SIGTERM, timing each answer. At SIGTERM it prints one line:
  reader queries N events N longest_ms X median_ms X
"""

import signal
import statistics
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# The interface getters are marked deprecated but are what the bindings of Debian 12 offer.
warnings.filterwarnings("ignore", category=DeprecationWarning)

EVENTS = (
    "object:property-change:accessible-name",
    "object:property-change:accessible-value",
    "object:property-change:accessible-description",
    "object:value-changed",
    "object:text-changed",
    "object:state-changed",
    "object:children-changed",
    "window:activate",
    "focus:",
)

stopping = False


def on_term(*_):
    global stopping
    stopping = True


def pump():
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def application(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def walk(node, depth=0):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        yield child
        if depth < 8:
            yield from walk(child, depth + 1)


def main():
    pid = int(sys.argv[1])
    signal.signal(signal.SIGTERM, on_term)
    events = [0]

    def on_event(_event):
        events[0] += 1

    listener = Atspi.EventListener.new(on_event)
    for kind in EVENTS:
        listener.register(kind)

    bar, texts = None, []
    deadline = time.monotonic() + 30
    while bar is None and time.monotonic() < deadline and not stopping:
        pump()
        try:
            app = application(pid)
            nodes = list(walk(app)) if app is not None else []
        except GLib.Error:
            nodes = []
        for node in nodes:
            role = node.get_role_name()
            if role == "progress bar":
                bar = node
            elif role in ("label", "static") and node.get_text_iface() is not None:
                texts.append(node)
        if bar is None:
            time.sleep(0.1)
    if bar is None:
        print("reader failed: no progress bar", flush=True)
        return 1
    print("ready", flush=True)

    answers = []
    value = bar.get_value_iface()
    while not stopping:
        started = time.monotonic()
        try:
            value.get_current_value()
            for node in texts:
                node.get_text_iface().get_text(0, -1)
        except GLib.Error:
            pass
        answers.append(time.monotonic() - started)
        pump()
        time.sleep(0.05)
    longest = max(answers, default=0) * 1e3
    middle = statistics.median(answers) * 1e3 if answers else 0
    print(
        f"reader queries {len(answers)} events {events[0]} longest_ms {longest:.1f} "
        f"median_ms {middle:.1f}",
        flush=True,
    )
    return 0


if __name__ == "__main__":
    sys.exit(main())
