#!/usr/bin/env python3
"""Runs the Orca screen reader against the real update window and reads what it said.

Run inside a D-Bus session of its own (dbus-run-session). Orca speaks to speech-dispatcher's
dummy module; what it would say is read from its debug log after it has ended (the log is
block-buffered: read while Orca runs, it ends mid-line; and Orca handles SIGTERM only when
an event such as a key press wakes it). Under Xvfb and openbox:
- CheckFailed: the failure is spoken;
- a download: the offered version (CheckUpdate), the downloading text (StartDownload, after
  Enter) and "ready" (DownloadSuccessAppNotRunning) are spoken; the quit question asked by
  Escape during the download speaks its informative text once.
Ends with 77 (skipped) where Orca is missing or does not start.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from accessibility_test import (
    arguments,
    OFFERED,
    TEXT_ROLES,
    Failure,
    Reader,
    private_runtime,
    run_updater,
    showing,
    start_simulator,
    start_xvfb,
    stop,
)
from gi.repository import Atspi, Gio, GLib  # noqa: E402
from keyboard_test import key, offer_package, start_openbox

SKIPPED = 77
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*?)' ?\{")


def registered_events():
    """The events that AT-SPI listeners (Orca among them) have asked for."""
    session = Gio.bus_get_sync(Gio.BusType.SESSION)
    address = session.call_sync(
        "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
        None, GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 5000,
    ).unpack()[0]
    bus = Gio.DBusConnection.new_for_address_sync(
        address,
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
    )
    try:
        reply = bus.call_sync(
            "org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
            "GetRegisteredEvents", None, None, Gio.DBusCallFlags.NONE, 5000,
        ).unpack()[0]
    finally:
        bus.close_sync()
    return {event for _, event in reply}


class Orca:
    def __init__(self, home, display):
        self.log = os.path.join(home, "orca-debug.out")
        speechd = os.path.join(home, ".config", "speech-dispatcher")
        os.makedirs(speechd)
        with open(os.path.join(speechd, "speechd.conf"), "w") as conf:
            conf.write('AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\nAudioOutputMethod "libao"\n')
        environment = dict(os.environ)
        environment.update({
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_RUNTIME_DIR": home,
            "DISPLAY": display,
        })
        self.process = subprocess.Popen(
            ["orca", "--replace", "--disable", "braille", "--disable", "braille-monitor",
             "--debug-file", self.log],
            env=environment,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        )

    def wait_ready(self, limit=40):
        """True once Orca listens for window activation (it has then loaded its scripts)."""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                return False
            try:
                if any(e.lower().startswith("window:activate") for e in registered_events()):
                    time.sleep(1)
                    return True
            except GLib.Error:
                pass
            time.sleep(0.3)
        return False

    def end(self):
        """Ends Orca while a window has the focus: Orca handles SIGTERM only once an event
        wakes it, such as a key press."""
        if self.process.poll() is not None:
            return
        self.process.terminate()
        deadline = time.monotonic() + 20
        while self.process.poll() is None and time.monotonic() < deadline:
            key("Tab")
            time.sleep(0.5)
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
            raise Failure("Orca did not end on SIGTERM")

    def speech(self):
        """What Orca said, in order, once it has ended."""
        with open(self.log, encoding="utf-8", errors="replace") as log:
            return [m.group(1) for m in map(SPEECH.search, log) if m]


def settle(seconds=3):
    """Gives Orca time to handle what the window announced."""
    time.sleep(seconds)


def check_failed(reader, texts, directory, args, orca):
    simulator, port = start_simulator(args.simulator, "--check-status", "500")
    updater = run_updater(args, directory, f"http://127.0.0.1:{port}")
    try:
        reader.wait_for(
            updater.pid, "CheckFailed",
            lambda n: showing(n, TEXT_ROLES, texts["IDS_CHECK_UPDATE_FAILED"]),
        )
        settle()
    finally:
        stop(updater)
        stop(simulator)


def download(reader, texts, directory, args, orca):
    services, service = offer_package(args.simulator, directory, stall=8000)
    updater = run_updater(args, directory, service)
    offer = texts["IDS_UPDATE_DESCRIPTION_PREFIX"] + OFFERED + texts["IDS_UPDATE_DESCRIPTION_SUFFIX"]
    try:
        reader.wait_for(updater.pid, "CheckUpdate", lambda n: showing(n, TEXT_ROLES, offer))
        settle()
        key("Return")
        reader.wait_for(
            updater.pid, "StartDownload",
            lambda n: showing(n, TEXT_ROLES, texts["IDS_DOWNLOADING_DESCRIPTION"]),
        )
        settle(2)
        key("Escape")
        reader.wait_for(
            updater.pid, "the quit question", lambda n: showing(n, {"alert"}, texts["IDS_WARNNING"])
        )
        settle(2)
        key("Escape")
        ready = texts["IDS_DOWNLOAD_SUCCESS_WITHOUT_APP_RUNNING"]
        reader.wait_for(updater.pid, "the download's success", lambda n: showing(n, TEXT_ROLES, ready))
        settle()
    finally:
        orca.end()
        stop(updater)
        for process in services:
            stop(process, limit=30)


def main():
    args, texts = arguments()
    if shutil.which("orca") is None:
        print("skipped: Orca is not installed (Debian package orca)")
        return SKIPPED

    runtime = private_runtime()
    xvfb, display = start_xvfb()
    os.environ["DISPLAY"] = display
    manager = orca = None
    failures = []
    home = tempfile.TemporaryDirectory()
    try:
        manager = start_openbox(display)
        Atspi.init()
        reader = Reader()
        orca = Orca(home.name, display)
        if not orca.wait_ready():
            print("skipped: Orca did not start listening within 40 s")
            return SKIPPED
        for name, scenario in (("CheckFailed", check_failed), ("download", download)):
            with tempfile.TemporaryDirectory() as directory:
                try:
                    scenario(reader, texts, directory, args, orca)
                except Failure as failure:
                    failures.append(f"{name}: {failure}")
        said = orca.speech()
        print("Orca said:\n  " + "\n  ".join(said))
        offer = texts["IDS_UPDATE_DESCRIPTION_PREFIX"] + OFFERED + texts["IDS_UPDATE_DESCRIPTION_SUFFIX"]
        for state, text in (
            ("CheckFailed", texts["IDS_CHECK_UPDATE_FAILED"]),
            ("CheckUpdate", offer),
            ("StartDownload", texts["IDS_DOWNLOADING_DESCRIPTION"]),
            ("DownloadSuccessAppNotRunning", texts["IDS_DOWNLOAD_SUCCESS_WITHOUT_APP_RUNNING"]),
            ("the quit question", texts["IDS_WARNNING"]),
        ):
            if not any(text in line for line in said):
                failures.append(f"{state}: Orca never said {text!r}")
        informative = sum(line.count(texts["IDS_WARNNING_MESSAGE"]) for line in said)
        if informative != 1:
            failures.append(f"the question's informative text was said {informative} times, not once")
    finally:
        if orca is not None and orca.process.poll() is None:
            orca.process.kill()
            orca.process.wait()
        if manager is not None:
            stop(manager)
        xvfb.terminate()
        xvfb.wait()
        home.cleanup()
        runtime.cleanup()
    for failure in failures:
        print(f"FAILED: {failure}")
    print("ok" if not failures else f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
