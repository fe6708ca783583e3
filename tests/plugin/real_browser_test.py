#!/usr/bin/python3
"""The plug-in in a real browser: QtWebKit (on a display of its own) loads pages that embed it,
served on loopback, beside the messaging-client simulator, and page script calls all twelve
methods and reads tagName. A page of an allowed origin gets every value; a page of a refused
origin gets the four fixed answers and sees the client-data methods as absent, both before and
after an allowed page has been seen. A page of a sibling site that scripts an allowed page in its
frame through document.domain reads no value, also when the allowed page set it to its own host.
With a client that never answers, an allowed page's calls hold the browser's main thread for one
time-out, not one per call. An object kept after its frame went during a call gives nothing more,
and the browser stays up.

    real_browser_test.py --host TOOL --simulator PATH --allowed-origins "A B..."
                         (--plugin FILE | --install-from BUILD_DIR)

--plugin copies the plug-in file into a folder of its own; --install-from runs `cmake --install`
of the build into a staging folder and lets QtWebKit find the plug-in there.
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
import urllib.parse

PLUGIN_NAME = "Orv Login Check"
PLUGIN_FILE = "OrvLoginCheckPlugin.so"
# The build's plug-in goes in under a name of its own, so that the page tells it from any copy
# installed on the machine.
COPY_FILE = "OrvLoginCheckPlugin-under-test.so"
CLIENT_VALUES = {102: "6", 103: "20480512", 105: "14", 106: "Orvette Nick", 107: "2",
                 108: "gtk-5f3a9e", 109: "st-91c2d4"}
FIXED = {"InitPVANoST": ("boolean", True), "InitPVA": ("boolean", True),
         "GetUinFlag": ("number", 0), "GetKeyIndex": ("number", 19)}
CLIENT_DATA = {"GetPVACount": ("number", 6), "GetUin": ("string", "20480512"),
               "GetAccountName": ("string", "20480512"), "GetFaceIndex": ("number", 14),
               "GetNickname": ("string", "Orvette Nick"), "GetGender": ("number", 2),
               "GetGTKey": ("string", "gtk-5f3a9e"), "GetST": ("string", "st-91c2d4")}
LOOPBACK_HOSTS = ("localhost", "127.0.0.1", "::1")
# One request per client-data call of the allowed page, in the page's order.
ALLOWED_PAGE_REQUESTS = [102, 103, 103, 105, 106, 107, 108, 109]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def value_of(report, name):
    if name in report["absent"]:
        return "absent"
    typed = report["results"].get(name)
    return None if typed is None else (typed["type"], typed["value"])


def start_simulator(path, runtime, extra_args=()):
    args = [path] + list(extra_args)
    for number, value in CLIENT_VALUES.items():
        args += ["--value", "%d=%s" % (number, value)]
    simulator = subprocess.Popen(args, stdout=subprocess.PIPE, text=True,
                                 env=dict(os.environ, XDG_RUNTIME_DIR=runtime))
    line = simulator.stdout.readline()
    if not line.startswith("ready"):
        simulator.kill()
        raise RuntimeError("the simulator did not start: %r" % line)
    return simulator


def stop_simulator(simulator):
    simulator.send_signal(signal.SIGTERM)
    output, _ = simulator.communicate(timeout=10)
    return [int(line.split()[1]) for line in output.splitlines() if line.startswith("request ")]


def check_report(report, expect_client_data, plugin_path):
    page = report["page"]
    if "error" in report:
        check(False, "%s: %s" % (page, report["error"]))
        return
    check(report["listed"], "%s: navigator.mimeTypes does not list the plug-in" % page)
    check(report["pluginName"] == PLUGIN_NAME, "%s: plug-in named %r" % (page, report["pluginName"]))
    # The browser scans every copy it finds (keeping them loaded) and gives the page the first
    # folder's, $QTWEBKIT_PLUGIN_PATH's.
    check(report["pluginFile"] == os.path.basename(plugin_path) and
          plugin_path in report["pluginFiles"],
          "%s: the page got %s (loaded: %s), not %s"
          % (page, report["pluginFile"], report["pluginFiles"], plugin_path))
    check(not report["errors"], "%s: calls threw %s" % (page, report["errors"]))
    # The element's own tagName: the plug-in's object denies having properties, so it shadows
    # nothing of the element.
    check(report["tagName"] == "EMBED", "%s: tagName read %r" % (page, report["tagName"]))
    for name, expected in FIXED.items():
        check(value_of(report, name) == expected,
              "%s: %s() gave %s, expected %s" % (page, name, value_of(report, name), expected))
    for name, expected in CLIENT_DATA.items():
        got = value_of(report, name)
        if expect_client_data:
            check(got == expected, "%s: %s() gave %s, expected %s" % (page, name, got, expected))
        else:
            # Absent, even after an allowed page has used the method in this browser.
            check(got == "absent" and name not in report["present"],
                  "%s: %s() %s to a refused page (present: %s)"
                  % (page, name, "gave %s" % (got,) if got != "absent" else "shows",
                     report["present"]))
    if not expect_client_data:
        text = json.dumps(report)
        leaked = [value for value in CLIENT_VALUES.values() if json.dumps(value) in text]
        check(not leaked, "%s: the client's values reached the page: %s" % (page, leaked))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--simulator", required=True)
    parser.add_argument("--allowed-origins", default="")
    source = parser.add_mutually_exclusive_group(required=True)
    source.add_argument("--plugin")
    source.add_argument("--install-from")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="orv-real-browser-")
    simulator = None
    try:
        if args.install_from:
            stage = os.path.join(work, "stage")
            subprocess.run(["cmake", "--install", args.install_from, "--prefix", stage],
                           check=True, stdout=subprocess.DEVNULL)
            plugin_dir = os.path.join(stage, "lib", "mozilla", "plugins")
            plugin_path = os.path.realpath(os.path.join(plugin_dir, PLUGIN_FILE))
        else:
            plugin_dir = os.path.join(work, "plugins")
            os.mkdir(plugin_dir)
            plugin_path = os.path.realpath(os.path.join(plugin_dir, COPY_FILE))
            shutil.copy(args.plugin, plugin_path)
        if not os.path.exists(plugin_path):
            print("FAIL: no %s" % plugin_path)
            return 1

        runtime = os.path.join(work, "runtime")
        os.mkdir(runtime, 0o700)

        def browse(pages, simulator_args=()):
            """Reports of the pages in one browser run, and the requests the client saw."""
            nonlocal simulator
            simulator = start_simulator(args.simulator, runtime, simulator_args)
            env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
            started = time.monotonic()
            run = subprocess.run([args.host, "--plugin-dir", plugin_dir, "--xvfb", "--json"] +
                                 pages, env=env, capture_output=True, text=True, timeout=240)
            requests = stop_simulator(simulator)
            simulator = None
            reports = [json.loads(line) for line in run.stdout.splitlines()
                       if line.startswith("{")]
            if run.returncode != 0 or len(reports) != len(pages):
                raise RuntimeError("the browser run ended with %d after %.1f s\n%s\n%s"
                                   % (run.returncode, time.monotonic() - started, run.stdout,
                                      run.stderr))
            return reports, requests

        # Qt asks loopback hosts directly, past the page server: such an origin cannot be shown.
        allowed = [origin for origin in args.allowed_origins.split()
                   if urllib.parse.urlsplit(origin).hostname not in LOOPBACK_HOSTS]
        refused_page = "http://{server}/login.html"
        pages = [refused_page] + [allowed[0] + "/login.html"] * bool(allowed) + [refused_page]
        # An allowed page that sets document.domain to its own host keeps its values.
        same_host = [origin + "/login.html?domain=" + urllib.parse.urlsplit(origin).hostname
                     for origin in allowed[:1]]
        # A page of a sibling site, under the same parent domain as an allowed host, scripts the
        # allowed page in its frame once both have set document.domain to that parent.
        widened = [origin for origin in allowed
                   if urllib.parse.urlsplit(origin).hostname.count(".") >= 2]
        sibling = []
        for origin in widened[:1]:
            parts = urllib.parse.urlsplit(origin)
            parent = parts.hostname.split(".", 1)[1]
            framed = origin + "/login.html?domain=" + parent
            sibling = ["%s://user.%s/login.html?%s" % (
                parts.scheme, parent, urllib.parse.urlencode({"domain": parent, "frame": framed}))]
        # The same with an allowed page that set document.domain to its own host, the sibling's
        # parent domain.
        for origin in [origin for origin in allowed
                       if urllib.parse.urlsplit(origin).hostname.count(".") == 1][:1]:
            parts = urllib.parse.urlsplit(origin)
            framed = origin + "/login.html?domain=" + parts.hostname
            sibling.append("%s://user.%s/login.html?%s" % (
                parts.scheme, parts.hostname,
                urllib.parse.urlencode({"domain": parts.hostname, "frame": framed})))
        started = time.monotonic()
        reports, requests = browse(pages + same_host + sibling)

        check_report(reports[0], False, plugin_path)
        if allowed:
            check_report(reports[1], True, plugin_path)
        check_report(reports[len(pages) - 1], False, plugin_path)
        for report in reports[len(pages):len(pages) + len(same_host)]:
            check_report(report, True, plugin_path)
        for report in reports[len(pages) + len(same_host):]:
            # The frame was reached (its fixed answers came), its client data was not.
            check("frameError" not in report, "%s: the frame was not reached: %s"
                  % (report["page"], report.get("frameError")))
            if "frameError" not in report:
                check_report(report, False, plugin_path)
        if not widened:
            print("no allowed origin with a parent domain: the document.domain check is skipped")
        expected = ALLOWED_PAGE_REQUESTS * (len(allowed[:1]) + len(same_host))
        check(requests == expected, "the messaging client was asked %s" % requests)

        # A client that takes requests and never answers: one call waits out the time-out, the
        # rest answer empty at once. 8 + 10 calls of one allowed page.
        if allowed:
            hung_reports, hung_requests = browse([allowed[0] + "/login.html?calls=10"],
                                                 ["--stall-ms", "600000"])
            hung = hung_reports[0]
            check(hung["heldMs"] <= 3000, "18 calls to a hung client held the browser for %d ms"
                  % hung["heldMs"])
            leaked = [name for name in CLIENT_DATA
                      if value_of(hung, name) not in (("null", None), ("number", 0))]
            check(not leaked, "a hung client gave values for %s" % leaked)
            check(len(hung_requests) == 1, "the hung client was asked %s" % hung_requests)
            reports += hung_reports

        # An allowed page calls into an allowed frame whose document.domain getter removes the
        # frame: the browser destroys the instance during the call and keeps the object.
        if allowed:
            query = urllib.parse.urlencode({"frame": allowed[0] + "/login.html", "drop": "1"})
            drop_reports, _ = browse([allowed[0] + "/login.html?" + query])
            after = drop_reports[0].get("afterDrop")
            check(after is not None and len(after) == 2,
                  "no calls after the frame went: %s" % drop_reports[0])
            check(all(CLIENT_DATA["GetUin"][1] not in json.dumps(value) for value in after or []),
                  "the object of a destroyed instance gave client data: %s" % after)
            reports += drop_reports

        for message in failures:
            print("FAIL: " + message)
        if not failures:
            print("%d pages in QtWebKit (%s) in %.1f s; the client was asked %s"
                  % (len(reports), ", ".join(report["page"] for report in reports),
                     time.monotonic() - started, requests))
            others = [path for path in reports[0]["pluginFiles"] if path != plugin_path]
            if others:
                print("other copies of the plug-in on this machine, also loaded: %s" % others)
        return 1 if failures else 0
    except RuntimeError as error:
        print("FAIL: %s" % error)
        return 1
    finally:
        if simulator is not None:
            simulator.kill()
            simulator.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
