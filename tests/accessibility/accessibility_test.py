#!/usr/bin/env python3
"""Reads the running updater through AT-SPI, the way a screen reader does.

Run inside a D-Bus session of its own (dbus-run-session); the session activates the AT-SPI
bus and registry. The script starts Xvfb, the update-service stand-in and the updater, then
walks the updater's accessible tree in CheckFailed, CheckUpdate, StartDownload and a success
state, presses the action button through its accessible action, and listens for the events
that announce a new state line and a moving progress bar.
"""

import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

INSTALLED = "2.1.1620.400"
OFFERED = "2.2.1700.400"
TEXT_ROLES = {"static", "label"}


class Failure(Exception):
    pass


def strings(path):
    """The English texts by key."""
    root = ElementTree.parse(path).getroot()
    return {m.get("id"): m.findtext("translation") for m in root.iter("message")}


def arguments():
    """The command line every window test takes, and the English texts it names."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--updater", required=True)
    parser.add_argument("--simulator", required=True)
    parser.add_argument("--strings", required=True)
    args = parser.parse_args()
    return args, strings(args.strings)


def run_scenarios(scenarios, *arguments):
    """Runs each (name, scenario) in a folder of its own as scenario(*arguments, folder), prints
    ok or FAILED for it and gives (passed, failed)."""
    passed = failed = 0
    for name, scenario in scenarios:
        with tempfile.TemporaryDirectory() as directory:
            try:
                scenario(*arguments, directory)
                print(f"ok: {name}")
                passed += 1
            except Failure as failure:
                print(f"FAILED: {name}: {failure}")
                failed += 1
    return passed, failed


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
        pass_fds=(write_end,),
    )
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise Failure("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return xvfb, ":" + number.decode().strip()


def start_simulator(simulator, *options):
    process = subprocess.Popen([simulator, *options], stdout=subprocess.PIPE, text=True)
    line = process.stdout.readline().split()
    if len(line) != 2 or line[0] != "port":
        process.kill()
        raise Failure("the update-service stand-in did not start")
    return process, int(line[1])


def stop(process, limit=20):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(limit)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            raise Failure(f"{process.args[0]} did not end on SIGTERM")
    return process.returncode


def private_runtime():
    """A runtime folder of the test's own for the services the session bus starts (the
    accessibility bus puts its socket there), instead of the user's; removed at exit."""
    directory = tempfile.TemporaryDirectory()
    os.chmod(directory.name, 0o700)
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    bus.call_sync(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "UpdateActivationEnvironment", GLib.Variant("(a{ss})", ({"XDG_RUNTIME_DIR": directory.name},)),
        None, Gio.DBusCallFlags.NONE, 5000,
    )
    return directory


class Reader:
    """A screen reader's view of one running process."""

    def __init__(self):
        self.events = []
        self.listener = Atspi.EventListener.new(self._on_event)
        for kind in (
            "object:property-change:accessible-name",
            "object:property-change:accessible-value",
            "object:value-changed",
        ):
            self.listener.register(kind)

    def _on_event(self, event):
        try:
            role, name = event.source.get_role_name(), event.source.get_name()
        except GLib.Error:
            role, name = "", ""
        self.events.append((event.type, role, name))

    @staticmethod
    def pump():
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass

    def application(self, pid):
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_process_id() == pid:
                return app
        return None

    def nodes(self, pid):
        """Every accessible object of the process: (role, name, showing, enabled, object)."""
        app = self.application(pid)
        if app is None:
            return []
        app.clear_cache()
        found = []

        def walk(node, depth):
            for i in range(node.get_child_count()):
                child = node.get_child_at_index(i)
                if child is None:
                    continue
                states = child.get_state_set()
                found.append(
                    (
                        child.get_role_name(),
                        child.get_name(),
                        states.contains(Atspi.StateType.SHOWING),
                        states.contains(Atspi.StateType.ENABLED),
                        child,
                    )
                )
                if depth < 8:
                    walk(child, depth + 1)

        walk(app, 0)
        return found

    def wait_for(self, pid, what, condition, limit=40):
        """Reads the tree until `condition(nodes)` holds; returns the nodes."""
        deadline = time.monotonic() + limit
        nodes = []
        while time.monotonic() < deadline:
            self.pump()
            try:
                nodes = self.nodes(pid)
            except GLib.Error:
                nodes = []
            if nodes and condition(nodes):
                return nodes
            time.sleep(0.2)
        shown = "\n  ".join(f"{r} {n!r} showing={s} enabled={e}" for r, n, s, e, _ in nodes)
        raise Failure(f"{what} not read within {limit} s; the tree:\n  {shown}")


def showing(nodes, roles, name):
    return any(r in roles and n == name and s for r, n, s, _, _ in nodes)


def node(nodes, roles, name):
    for r, n, s, e, obj in nodes:
        if r in roles and n == name and s:
            return obj, e
    raise Failure(f"no showing {'/'.join(sorted(roles))} named {name!r}")


def check_common(nodes, texts, action_title, action_enabled):
    """What every screen reads: the frame, the description, the version and both buttons."""
    if not showing(nodes, {"frame"}, texts["IDS_TITLE"]):
        raise Failure(f"no frame named {texts['IDS_TITLE']!r}")
    for text in (
        texts["IDS_APP_DESCRIPTION"],
        texts["IDS_APP_LOCAL_VERSION_PREFIX"] + INSTALLED + texts["IDS_APP_LOCAL_VERSION_SUFFIX"],
    ):
        node(nodes, TEXT_ROLES, text)
    node(nodes, {"push button"}, texts["IDS_BUTTON_CANCEL"])
    _, enabled = node(nodes, {"push button"}, action_title)
    if enabled != action_enabled:
        raise Failure(f"{action_title!r} enabled={enabled}, expected {action_enabled}")
    if any(r == "filler" and s for r, _, s, _, _ in nodes):
        raise Failure("an anonymous filler is shown: " + repr([(r, n) for r, n, s, _, _ in nodes if s]))


def press(obj):
    action = obj.get_action_iface()
    for i in range(action.get_n_actions()):
        if action.get_action_name(i) == "Press":
            action.do_action(i)
            return
    raise Failure("the button offers no Press action")


def run_updater(args, directory, service, extra=None):
    runtime = os.path.join(directory, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    environment = dict(os.environ)
    environment.update(
        {
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "HOME": directory,
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CONFIG_HOME": os.path.join(directory, "config"),
            "XDG_CACHE_HOME": os.path.join(directory, "cache"),
            "LC_ALL": "C",
            "LANGUAGE": "",
        }
    )
    environment.update(extra or {})
    return subprocess.Popen([args.updater, service, INSTALLED], env=environment)


def check_failed(args, reader, texts, directory):
    simulator, port = start_simulator(args.simulator, "--check-status", "500")
    updater = run_updater(args, directory, f"http://127.0.0.1:{port}")
    try:
        nodes = reader.wait_for(
            updater.pid,
            "CheckFailed",
            lambda n: showing(n, TEXT_ROLES, texts["IDS_CHECK_UPDATE_FAILED"]),
        )
        check_common(nodes, texts, texts["IDS_BUTTON_UPDATE"], False)
        if showing(nodes, {"progress bar"}, texts["IDS_DOWNLOADING_DESCRIPTION"]):
            raise Failure("the progress bar is shown after a failed check")
    finally:
        status = stop(updater)
        stop(simulator)
    if status != 0:
        raise Failure(f"the updater ended with {status}")


def download(args, reader, texts, directory):
    package = os.path.join(directory, "OrvBrowser-2.2.pkg")
    with open(package, "wb") as out:
        out.write(bytes(range(256)) * (4 * 4096))  # 4 MiB
    served = os.path.join(directory, "served")
    os.mkdir(served)
    os.link(package, os.path.join(served, "OrvBrowser-2.2.pkg"))
    packages, package_port = start_simulator(args.simulator, "--package-dir", served)
    # A quarter of the package, then a pause long enough to read the running download.
    address = (
        f"http://127.0.0.1:{package_port}/packages/OrvBrowser-2.2.pkg"
        "?stall=1048576&stallms=6000"
    )
    check, port = start_simulator(
        args.simulator,
        "--package", package, "--new-version", OFFERED, "--download-url", address,
        "--desp", "https://orvbrowser.example/releases/2.2",
    )
    updater = run_updater(args, directory, f"http://127.0.0.1:{port}")
    offer = texts["IDS_UPDATE_DESCRIPTION_PREFIX"] + OFFERED + texts["IDS_UPDATE_DESCRIPTION_SUFFIX"]
    try:
        nodes = reader.wait_for(
            updater.pid, "CheckUpdate", lambda n: showing(n, TEXT_ROLES, offer)
        )
        check_common(nodes, texts, texts["IDS_BUTTON_DOWNLOAD"], True)
        node(nodes, {"link"}, texts["IDS_VERSION_DETAIL_TITLE"])

        events_before = len(reader.events)
        button, _ = node(nodes, {"push button"}, texts["IDS_BUTTON_DOWNLOAD"])
        press(button)

        def downloading(n):
            for r, name, s, _, obj in n:
                if r == "progress bar" and s:
                    value = obj.get_value_iface()
                    return 0 < value.get_current_value() < 100 and value.get_maximum_value() == 100
            return False

        nodes = reader.wait_for(updater.pid, "StartDownload with progress", downloading)
        check_common(nodes, texts, texts["IDS_BUTTON_DOWNLOAD"], False)
        node(nodes, TEXT_ROLES, texts["IDS_DOWNLOADING_DESCRIPTION"])
        node(nodes, {"progress bar"}, texts["IDS_DOWNLOADING_DESCRIPTION"])
        if showing(nodes, TEXT_ROLES, offer):
            raise Failure("the state line is still shown during the download")
        progress_texts = [
            n for r, n, s, _, _ in nodes if r in TEXT_ROLES and s and n.startswith(
                texts["IDS_DOWNLOAD_REST_TIME"])
        ]
        if not progress_texts:
            raise Failure("no progress text is read during the download")

        successes = (
            texts["IDS_DOWNLOAD_SUCCESS_WITH_APP_RUNNING"],
            texts["IDS_DOWNLOAD_SUCCESS_WITHOUT_APP_RUNNING"],
        )
        nodes = reader.wait_for(
            updater.pid,
            "a download success",
            lambda n: any(showing(n, TEXT_ROLES, s) for s in successes),
        )
        check_common(nodes, texts, texts["IDS_BUTTON_INSTALL"], True)

        reader.pump()
        events = reader.events[events_before:]
        value_events = [e for e in events if e[1] == "progress bar"]
        if not value_events:
            raise Failure(f"the moving progress bar announced nothing; events: {events}")
        line_events = [
            e for e in events
            if e[0] == "object:property-change:accessible-name" and e[2] in successes
        ]
        if not line_events:
            raise Failure(f"the new state line was not announced; events: {events}")
    finally:
        status = stop(updater)
        stop(check)
        stop(packages)
    if status != 0:
        raise Failure(f"the updater ended with {status}")


def main():
    args, texts = arguments()

    runtime = private_runtime()
    xvfb, display = start_xvfb()
    os.environ["DISPLAY"] = display
    failed = 0
    passed = 0
    try:
        Atspi.init()
        reader = Reader()
        passed, failed = run_scenarios(
            (("CheckFailed", check_failed), ("download", download)), args, reader, texts
        )
    finally:
        xvfb.terminate()
        xvfb.wait()
        runtime.cleanup()
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
