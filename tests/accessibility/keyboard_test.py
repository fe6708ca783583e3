#!/usr/bin/env python3
"""Drives the running updater with real key presses (xdotool) under Xvfb and openbox.

Run inside a D-Bus session of its own without file managers (dbus-run-session with the
configuration next to the test). Reads the window through AT-SPI to see where the focus is
and what is shown. Scenarios:
- install: the focus starts on Download; Enter downloads; the focus is then on Install and
  Enter installs; with no file manager and no default application the window stays and
  shows where the package is; Escape then ends the run with 0.
- ask: during a download the focus is on Cancel; Escape, Ctrl+W and the window manager's
  close (Alt+F4) each ask before quitting and, answered with Escape, the download goes on;
  SIGTERM still ends the run with 0.
"""

import os
import subprocess
import sys
import time

from accessibility_test import (
    arguments,
    INSTALLED,
    OFFERED,
    TEXT_ROLES,
    Failure,
    Reader,
    node,
    private_runtime,
    run_scenarios,
    run_updater,
    showing,
    start_simulator,
    start_xvfb,
    stop,
)
from gi.repository import Atspi  # noqa: E402


def start_openbox(display):
    environment = dict(os.environ, DISPLAY=display)
    manager = subprocess.Popen(
        ["openbox", "--sm-disable"], env=environment,
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
    )
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        probe = subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=environment,
            capture_output=True, text=True,
        )
        if "window id" in probe.stdout:
            return manager
        time.sleep(0.1)
    manager.kill()
    raise Failure("openbox did not start")


def key(*keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)


def focused(nodes):
    for role, name, shown, _, obj in nodes:
        if shown and obj.get_state_set().contains(Atspi.StateType.FOCUSED):
            return role, name
    return None


def wait_focus(reader, pid, role, name):
    return reader.wait_for(
        pid, f"focus on the {role} {name!r}", lambda n: focused(n) == (role, name), limit=20
    )


def offer_package(simulator, directory, stall=None):
    """The update-service stand-in offering a 4 MiB package; returns (processes, address)."""
    package = os.path.join(directory, "OrvBrowser-2.2.pkg")
    with open(package, "wb") as out:
        out.write(bytes(range(256)) * (4 * 4096))
    served = os.path.join(directory, "served")
    os.mkdir(served)
    os.link(package, os.path.join(served, "OrvBrowser-2.2.pkg"))
    packages, package_port = start_simulator(simulator, "--package-dir", served)
    address = f"http://127.0.0.1:{package_port}/packages/OrvBrowser-2.2.pkg"
    if stall:
        address += f"?stall=1048576&stallms={stall}"
    check, port = start_simulator(
        simulator, "--package", package, "--new-version", OFFERED,
        "--download-url", address, "--desp", "https://orvbrowser.example/releases/2.2",
    )
    return [check, packages], f"http://127.0.0.1:{port}"


def no_opener_environment(directory):
    """No default application for any file: empty data folders, no browser, a bare desktop."""
    data = os.path.join(directory, "data")
    os.makedirs(data, exist_ok=True)
    return {
        "XDG_DATA_DIRS": data,
        "XDG_DATA_HOME": data,
        "XDG_CURRENT_DESKTOP": "",
        "DESKTOP_SESSION": "",
        "BROWSER": os.path.join(directory, "no-browser"),
    }


def install(reader, texts, directory):
    services, service = offer_package(args.simulator, directory)
    updater = run_updater(args, directory, service, no_opener_environment(directory))
    offer = texts["IDS_UPDATE_DESCRIPTION_PREFIX"] + OFFERED + texts["IDS_UPDATE_DESCRIPTION_SUFFIX"]
    try:
        reader.wait_for(updater.pid, "CheckUpdate", lambda n: showing(n, TEXT_ROLES, offer))
        wait_focus(reader, updater.pid, "push button", texts["IDS_BUTTON_DOWNLOAD"])
        key("Return")
        ready = texts["IDS_DOWNLOAD_SUCCESS_WITHOUT_APP_RUNNING"]
        reader.wait_for(updater.pid, "the download's success", lambda n: showing(n, TEXT_ROLES, ready))
        wait_focus(reader, updater.pid, "push button", texts["IDS_BUTTON_INSTALL"])
        key("Return")
        path = os.path.join(directory, "Downloads", "OrvBrowser-2.2.pkg")
        failed = texts["IDS_PACKAGE_OPEN_FAILED"]
        nodes = reader.wait_for(
            updater.pid, "the package's place",
            lambda n: showing(n, TEXT_ROLES, failed) and any(
                r == "text" and s and Atspi.Text.get_text(o, 0, -1) == path
                for r, _, s, _, o in n),
        )
        _, enabled = node(nodes, {"push button"}, texts["IDS_BUTTON_INSTALL"])
        if enabled:
            raise Failure("Install is still enabled after nothing took the package")
        wait_focus(reader, updater.pid, "push button", texts["IDS_BUTTON_CANCEL"])
        time.sleep(1)
        if updater.poll() is not None:
            raise Failure(f"the updater ended ({updater.returncode}) although nothing opened the package")
        key("Escape")
        try:
            status = updater.wait(20)
        except subprocess.TimeoutExpired:
            raise Failure("Escape did not end the run") from None
        if status != 0:
            raise Failure(f"the updater ended with {status}")
    finally:
        stop(updater)
        for process in services:
            stop(process)


def ask(reader, texts, directory):
    services, service = offer_package(args.simulator, directory, stall=25000)
    updater = run_updater(args, directory, service)
    offer = texts["IDS_UPDATE_DESCRIPTION_PREFIX"] + OFFERED + texts["IDS_UPDATE_DESCRIPTION_SUFFIX"]
    question = texts["IDS_WARNNING"]
    try:
        reader.wait_for(updater.pid, "CheckUpdate", lambda n: showing(n, TEXT_ROLES, offer))
        wait_focus(reader, updater.pid, "push button", texts["IDS_BUTTON_DOWNLOAD"])
        key("Return")
        reader.wait_for(
            updater.pid, "StartDownload",
            lambda n: showing(n, TEXT_ROLES, texts["IDS_DOWNLOADING_DESCRIPTION"]),
        )
        wait_focus(reader, updater.pid, "push button", texts["IDS_BUTTON_CANCEL"])
        # Alt+F4 is openbox's close, as the title bar's button asks the window to close.
        for keys in ("Escape", "ctrl+w", "alt+F4"):
            key(keys)
            reader.wait_for(
                updater.pid, f"the question after {keys}",
                lambda n: showing(n, {"alert"}, question), limit=20,
            )
            key("Escape")  # stays
            reader.wait_for(
                updater.pid, f"the question closed after {keys}",
                lambda n: not showing(n, {"alert"}, question), limit=20,
            )
            if updater.poll() is not None:
                raise Failure(f"{keys} ended the updater ({updater.returncode}) during a download")
            reader.wait_for(
                updater.pid, f"the download going on after {keys}",
                lambda n: showing(n, TEXT_ROLES, texts["IDS_DOWNLOADING_DESCRIPTION"]),
            )
    finally:
        status = stop(updater)
        for process in services:
            stop(process, limit=30)  # the stalled reply ends first
    if status != 0:
        raise Failure(f"the updater ended with {status} on SIGTERM during a download")


def main():
    global args
    args, texts = arguments()

    runtime = private_runtime()
    xvfb, display = start_xvfb()
    os.environ["DISPLAY"] = display
    manager = None
    failed = passed = 0
    try:
        manager = start_openbox(display)
        Atspi.init()
        reader = Reader()
        passed, failed = run_scenarios((("install", install), ("ask", ask)), reader, texts)
    finally:
        if manager is not None:
            stop(manager)
        xvfb.terminate()
        xvfb.wait()
        runtime.cleanup()
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


args = None

if __name__ == "__main__":
    sys.exit(main())
