#!/usr/bin/python3
"""orv_qtwebkit_host: loads pages that embed the login-check plug-in in QtWebKit, a real NPAPI
browser, and calls every scriptable method from page script.

    orv_qtwebkit_host.py [--plugin-dir DIR] [--xvfb] [--json] PAGE_URL...

The pages come from a server of its own on 127.0.0.1 (ephemeral port), which QtWebKit uses as
its HTTP proxy: every address, whatever its host, is answered on loopback with the same page, and
https addresses through a certificate made for their host and trusted by this browser only. So a
page can have the origin of any site without any network. "{server}" in an address stands for the
server's own address (a page from 127.0.0.1 itself).

QtWebKit looks for plug-ins in $QTWEBKIT_PLUGIN_PATH (set to DIR here, unset without
--plugin-dir), ~/.mozilla/plugins and the system's plug-in folders; HOME is pointed at an empty
folder for the run.
"""

import argparse
import ctypes
import html
import http.server
import ipaddress
import json
import os
import shutil
import signal
import socketserver
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

MIME_TYPE = "application/x-orv-login-check"
PLUGIN_FILE_NAME = "OrvLoginCheckPlugin"
METHODS = ["InitPVANoST", "InitPVA", "GetPVACount", "GetUin", "GetAccountName", "GetFaceIndex",
           "GetNickname", "GetGender", "GetUinFlag", "GetGTKey", "GetST", "GetKeyIndex"]

# The page, with what its address asks for in the query: "domain=D" sets document.domain to D
# before anything else, "frame=URL" reads the element of a frame showing URL instead of its own,
# "calls=N" makes N more calls of the client-data methods after the report's, and "drop=1" (with
# "frame") then calls GetUin twice while the framed page's document.domain getter removes the frame.
PAGE = """<!DOCTYPE html>
<html><head><title>login check</title>%(domain)s</head><body>
<embed id="check" type="%(type)s" width="1" height="1">
%(frame)s
<script>
function typed(value) {
    return {type: value === null ? "null" : typeof value, value: value === undefined ? null : value};
}
function readLoginState() {
    var element = document.getElementById("check");
    var report = {results: {}, absent: [], present: [], errors: {}};
    try {
        if (%(framed)s) {
            element = document.getElementById("frame").contentDocument.getElementById("check");
        }
    } catch (e) {
        report.frameError = String(e);
        return JSON.stringify(report);
    }
    %(methods)s.forEach(function (name) {
        if (name in element) {
            report.present.push(name);
        }
        if (typeof element[name] !== "function") {
            report.absent.push(name);
            return;
        }
        try {
            report.results[name] = typed(element[name]());
        } catch (e) {
            report.errors[name] = String(e);
        }
    });
    var clientData = %(clientData)s;
    for (var call = 0; call < %(calls)d; ++call) {
        var name = clientData[call %% clientData.length];
        if (typeof element[name] === "function") {
            element[name]();
        }
    }
    report.tagName = element.tagName;
    var type = navigator.mimeTypes["%(type)s"];
    report.listed = !!type;
    report.pluginName = type && type.enabledPlugin ? type.enabledPlugin.name : null;
    report.pluginFile = type && type.enabledPlugin ? type.enabledPlugin.filename : null;
    report.href = location.href;
    report.domain = document.domain;
    if (%(drop)s) {
        // The framed page's document.domain getter removes the frame, during a call.
        var frame = document.getElementById("frame");
        var framedDocument = frame.contentWindow.Document.prototype;
        var domain = Object.getOwnPropertyDescriptor(framedDocument, "domain").get;
        Object.defineProperty(framedDocument, "domain", {configurable: true, get: function () {
            if (frame.parentNode) {
                frame.parentNode.removeChild(frame);
            }
            return domain.call(this);
        }});
        report.afterDrop = [];
        for (var i = 0; i < 2; ++i) {
            try {
                report.afterDrop.push(typed(element.GetUin()));
            } catch (e) {
                report.afterDrop.push(String(e));
            }
        }
    }
    return JSON.stringify(report);
}
</script>
</body></html>
"""
CLIENT_DATA_METHODS = ["GetPVACount", "GetUin", "GetAccountName", "GetFaceIndex", "GetNickname",
                       "GetGender", "GetGTKey", "GetST"]


def page_for(path):
    """The page for a request path, as its query asks."""
    query = urllib.parse.parse_qs(urllib.parse.urlsplit(path).query)
    domain = query.get("domain", [None])[0]
    frame = query.get("frame", [None])[0]
    calls = query.get("calls", ["0"])[0]
    drop = bool(frame) and query.get("drop", [None])[0] == "1"
    return PAGE % {
        "type": MIME_TYPE,
        "methods": json.dumps(METHODS),
        "clientData": json.dumps(CLIENT_DATA_METHODS),
        "domain": "<script>document.domain = %s;</script>" % json.dumps(domain) if domain else "",
        "frame": '<iframe id="frame" src="%s"></iframe>' % html.escape(frame) if frame else "",
        "framed": "true" if frame else "false",
        "calls": int(calls) if calls.isdigit() else 0,
        "drop": "true" if drop else "false",
    }


def frame_addresses(page):
    """The addresses of the frames a page address asks for, nested ones included."""
    frames = urllib.parse.parse_qs(urllib.parse.urlsplit(page).query).get("frame", [])
    return frames + [inner for frame in frames for inner in frame_addresses(frame)]


class Certificates:
    """Self-signed certificates for the https hosts, made with the openssl tool."""

    def __init__(self, folder):
        self.folder = folder
        self.contexts = {}
        self.pems = []

    def add(self, host):
        if host in self.contexts:
            return
        name = "host%d" % len(self.contexts)
        cert = os.path.join(self.folder, name + ".pem")
        key = os.path.join(self.folder, name + ".key")
        try:
            ipaddress.ip_address(host)
            alt = "IP:" + host
        except ValueError:
            alt = "DNS:" + host
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=" + host[:64], "-addext", "subjectAltName=" + alt,
                        "-keyout", key, "-out", cert], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        self.contexts[host] = context
        with open(cert, "rb") as f:
            self.pems.append(f.read())


class PageHandler(http.server.BaseHTTPRequestHandler):
    """Answers every GET with the page; CONNECT host:port turns into TLS for that host."""

    protocol_version = "HTTP/1.1"

    def do_GET(self):
        body = (page_for(self.path).encode()
                if urllib.parse.urlsplit(self.path).path != "/favicon.ico" else b"")
        self.send_response(200 if body else 404)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_CONNECT(self):
        host = self.path.rsplit(":", 1)[0].strip("[]")
        context = self.server.certificates.contexts.get(host)
        if context is None:
            self.send_error(502)
            return
        self.send_response(200, "Connection established")
        self.end_headers()
        self.connection = context.wrap_socket(self.connection, server_side=True)
        self.rfile = self.connection.makefile("rb")
        self.wfile = self.connection.makefile("wb", buffering=0)

    def log_message(self, *args):
        pass


class PageServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def end_with_parent():
    """In a child: be stopped when this process ends, even when the browser crashes it."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def start_xvfb():
    """Starts Xvfb on a free display number; returns (process, display)."""
    read_end, write_end = os.pipe()
    process = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                "1024x768x24", "-nolisten", "tcp"], pass_fds=(write_end,),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               preexec_fn=end_with_parent)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as pipe:
        while not number.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                break
            number += chunk
    if not number.strip():
        process.kill()
        raise RuntimeError("Xvfb did not start")
    return process, ":" + number.decode().strip()


def mapped_plugin_files():
    with open("/proc/self/maps") as maps:
        return sorted({line.split(None, 5)[5].strip() for line in maps
                       if len(line.split(None, 5)) == 6 and PLUGIN_FILE_NAME in line})


def run_pages(pages, certificates, proxy_port, timeout_ms):
    from PyQt5.QtCore import QTimer, QUrl
    from PyQt5.QtNetwork import QNetworkProxy, QSslCertificate, QSslConfiguration
    from PyQt5.QtWidgets import QApplication
    from PyQt5.QtWebKit import QWebSettings
    from PyQt5.QtWebKitWidgets import QWebView

    app = QApplication.instance() or QApplication(["orv_qtwebkit_host"])
    settings = QWebSettings.globalSettings()
    settings.setAttribute(QWebSettings.PluginsEnabled, True)
    settings.setAttribute(QWebSettings.JavascriptEnabled, True)

    ssl_config = QSslConfiguration.defaultConfiguration()
    extra = [QSslCertificate(pem) for pem in certificates.pems]
    ssl_config.setCaCertificates(ssl_config.caCertificates() + extra)
    QSslConfiguration.setDefaultConfiguration(ssl_config)
    QNetworkProxy.setApplicationProxy(
        QNetworkProxy(QNetworkProxy.HttpProxy, "127.0.0.1", proxy_port))

    view = QWebView()
    view.resize(320, 240)
    view.show()
    reports = []
    pending = list(pages)
    failure = []

    def next_page():
        if not pending:
            app.quit()
            return
        view.load(QUrl(pending[0]))

    def loaded(ok):
        url = pending.pop(0)
        if not ok:
            reports.append({"page": url, "error": "the page did not load"})
        else:
            started = time.monotonic()
            text = view.page().mainFrame().evaluateJavaScript("readLoginState()")
            held = time.monotonic() - started
            report = json.loads(text) if isinstance(text, str) else {"error": "no report"}
            # The page's calls run on the browser's main thread: this long it did nothing else.
            report["heldMs"] = int(held * 1000)
            report["page"] = url
            report["pluginFiles"] = mapped_plugin_files()
            reports.append(report)
        QTimer.singleShot(0, next_page)

    def give_up():
        failure.append("timed out after %d ms" % timeout_ms)
        app.quit()

    view.loadFinished.connect(loaded)
    QTimer.singleShot(0, next_page)
    QTimer.singleShot(timeout_ms, give_up)
    app.exec_()
    # The window and the application go while the display is still there.
    from PyQt5 import sip
    view.close()
    sip.delete(view)
    sip.delete(app)
    if failure:
        raise RuntimeError(failure[0])
    return reports


def describe(typed):
    """A script value as the page saw it, e.g. "text", 19, true, null, undefined."""
    kind, value = typed["type"], typed["value"]
    if kind in ("undefined", "null"):
        return kind
    if kind == "boolean":
        return "true" if value else "false"
    if kind == "number" and float(value).is_integer():
        return str(int(value))
    return json.dumps(value, ensure_ascii=False)


def print_report(report):
    print("page %s" % report["page"])
    if "error" in report:
        print("  %s" % report["error"])
        return
    if "frameError" in report:
        print("  the frame's element cannot be reached: %s" % report["frameError"])
        return
    print("  plug-in: %s" % ("%s (%s)" % (report["pluginName"], report["pluginFile"])
                             if report["listed"] else "not listed"))
    for name in METHODS:
        if name in report["absent"]:
            print("  %s(): absent" % name)
        elif name in report["errors"]:
            print("  %s(): threw %s" % (name, report["errors"][name]))
        else:
            print("  %s(): %s" % (name, describe(report["results"][name])))
    print("  tagName: %s" % json.dumps(report["tagName"]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--plugin-dir",
                        help="folder searched for plug-ins first (default: only the system's)")
    parser.add_argument("--xvfb", action="store_true", help="run on a display of its own (Xvfb)")
    parser.add_argument("--json", action="store_true", help="print one JSON report per page")
    parser.add_argument("--timeout", type=int, default=60, help="seconds for all pages")
    parser.add_argument("pages", nargs="+")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="orv-qtwebkit-")
    xvfb = None
    server = None
    try:
        home = os.path.join(work, "home")
        os.mkdir(home)
        os.environ.update({"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                           "XDG_CACHE_HOME": os.path.join(home, ".cache"),
                           "XDG_DATA_HOME": os.path.join(home, ".local", "share")})
        os.environ.pop("QTWEBKIT_PLUGIN_PATH", None)
        os.environ.pop("MOZ_PLUGIN_PATH", None)
        if args.plugin_dir:
            os.environ["QTWEBKIT_PLUGIN_PATH"] = os.path.abspath(args.plugin_dir)
        if args.xvfb:
            xvfb, display = start_xvfb()
            os.environ["DISPLAY"] = display
            os.environ.pop("WAYLAND_DISPLAY", None)
        # Plug-ins need an X11 display: the xcb platform, whatever the caller's setting.
        os.environ["QT_QPA_PLATFORM"] = "xcb"

        certificates = Certificates(work)
        server = PageServer(("127.0.0.1", 0), PageHandler)
        server.certificates = certificates
        threading.Thread(target=server.serve_forever, daemon=True).start()
        address = "127.0.0.1:%d" % server.server_address[1]
        pages = [page.replace("{server}", address) for page in args.pages]
        for page in pages + [frame for page in pages for frame in frame_addresses(page)]:
            parts = urllib.parse.urlsplit(page)
            if parts.scheme == "https":
                certificates.add(parts.hostname)

        reports = run_pages(pages, certificates, server.server_address[1], args.timeout * 1000)
        for report in reports:
            if args.json:
                print(json.dumps(report, sort_keys=True))
            else:
                print_report(report)
        sys.stdout.flush()
        return 0 if all("error" not in report for report in reports) else 1
    finally:
        if server is not None:
            server.shutdown()
        if xvfb is not None:
            xvfb.send_signal(signal.SIGTERM)
            xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
