#!/usr/bin/env python3
"""The real program under Xvfb and a private D-Bus session, one scenario per run.

    shell_e2e.py --exe velvaro-e2e --x11-tool x11_window_tool <scenario>

Each run has its own temporary HOME and XDG folders and a loopback HTTP server on an ephemeral port,
named in config.json as the server URL.
"""
import argparse
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

WINDOW_TITLE = "Velvaro"
IDENTIFIER = "app.velvaro.desktop"


class Requests(http.server.BaseHTTPRequestHandler):
    """Answers every GET with a small page and remembers the paths asked for."""

    def do_GET(self):  # noqa: N802 (the standard library's name)
        self.server.record(self.path)
        body = b"<!doctype html><title>Ondaro</title><p>ok</p>"
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Access-Control-Allow-Origin", "*")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    def __init__(self):
        super().__init__(("127.0.0.1", 0), Requests)
        self.paths = []
        self.changed = threading.Condition()
        threading.Thread(target=self.serve_forever, daemon=True).start()

    @property
    def url(self):
        return "http://127.0.0.1:%d" % self.server_address[1]

    def record(self, path):
        with self.changed:
            self.paths.append(path.split("?")[0])
            self.changed.notify_all()

    def wait_for(self, path, timeout):
        with self.changed:
            return self.changed.wait_for(lambda: path in self.paths, timeout)


class Session:
    def __init__(self, exe, tool):
        self.exe, self.tool = os.path.abspath(exe), os.path.abspath(tool)  # the program runs elsewhere
        self.root = tempfile.mkdtemp(prefix="velvaro-e2e-")
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        for name, sub in [("HOME", ""), ("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                          ("XDG_CACHE_HOME", "cache"), ("XDG_STATE_HOME", "state"), ("XDG_RUNTIME_DIR", "runtime")]:
            path = os.path.join(self.root, sub)
            os.makedirs(path, mode=0o700, exist_ok=True)
            self.env[name] = path
        self.config_dir = os.path.join(self.env["XDG_CONFIG_HOME"], IDENTIFIER)
        self.server = Server()
        os.makedirs(self.config_dir, exist_ok=True)
        with open(os.path.join(self.config_dir, "config.json"), "w") as f:
            json.dump({"serverUrl": self.server.url + "/"}, f)
        self.processes = []

    def close(self):
        for p in self.processes:
            if p.poll() is None:
                p.kill()
                p.wait()
        self.server.shutdown()
        shutil.rmtree(self.root, ignore_errors=True)

    @property
    def window_state_file(self):
        return os.path.join(self.config_dir, ".window-state.json")

    def start(self, *args):
        log = open(os.path.join(self.root, "run-%d.log" % len(self.processes)), "w")
        p = subprocess.Popen([self.exe, *args], env=self.env, cwd=self.root, stdout=log, stderr=log)
        self.processes.append(p)
        return p

    def output(self, index):
        with open(os.path.join(self.root, "run-%d.log" % index)) as f:
            return f.read()

    def x11(self, *args):
        r = subprocess.run([self.tool, *map(str, args)], capture_output=True, text=True, env=self.env)
        return r.stdout.strip() if r.returncode == 0 else None

    def window(self, timeout=30):
        return poll(lambda: self.x11("find", WINDOW_TITLE), timeout, "the window %r" % WINDOW_TITLE)

    def geometry(self, window):
        text = self.x11("geometry", window)
        return tuple(int(v) for v in text.split()) if text else None

    def gdbus(self, *args):
        r = subprocess.run(["gdbus", "call", "--session", *args], capture_output=True, text=True, env=self.env)
        return r.stdout if r.returncode == 0 else None


def poll(probe, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = probe()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


def expect_exit(process, code, timeout, what):
    try:
        got = process.wait(timeout)
    except subprocess.TimeoutExpired:
        raise AssertionError(what + ": still running after %ds" % timeout)
    if got != code:
        raise AssertionError(what + ": exit code %d, expected %d" % (got, code))


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


# ---- scenarios

def start_page_reaches_the_workspace(s):
    s.start()
    expect(s.server.wait_for("/login", 60), "the start page never asked for /login: %s" % s.server.paths)
    expect(s.server.wait_for("/app", 30), "the start page never moved on to /app: %s" % s.server.paths)
    expect(s.server.paths.index("/login") < s.server.paths.index("/app"), "/app before /login")


def second_start_hands_over_and_exits_0(s):
    first = s.start()
    s.window()
    second = s.start()
    expect_exit(second, 0, 30, "the second start")
    time.sleep(0.5)
    expect(first.poll() is None, "the running instance ended with the second start")


def closing_the_window_ends_with_0_and_the_state_comes_back(s):
    first = s.start()
    window = s.window()
    wanted = (140, 90, 1100, 700)
    s.x11("move-resize", window, *wanted)
    poll(lambda: s.geometry(window) == wanted, 10, "the window at %s (is %s)" % (wanted, s.geometry(window)))
    s.x11("close", window)
    expect_exit(first, 0, 20, "closing the window")
    expect(os.path.isfile(s.window_state_file), "no window-state file after closing the window")

    second = s.start()
    window = s.window()
    poll(lambda: s.geometry(window) == wanted, 10, "the restored window at %s (is %s)" % (wanted, s.geometry(window)))
    s.x11("close", window)
    expect_exit(second, 0, 20, "closing the restored window")


def tray_quit_ends_with_0_and_the_state_comes_back(s):
    process = s.start()
    window = s.window()
    wanted = (60, 40, 1000, 680)
    s.x11("move-resize", window, *wanted)
    poll(lambda: s.geometry(window) == wanted, 10, "the window at %s (is %s)" % (wanted, s.geometry(window)))
    item = "org.kde.StatusNotifierItem-%d-1" % process.pid
    poll(lambda: "true" in (s.gdbus("--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                                    "--method", "org.freedesktop.DBus.NameHasOwner", item) or ""),
         20, "the tray icon on the bus")
    answer = s.gdbus("--dest", item, "--object-path", "/StatusNotifierItem", "--method",
                     "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "Menu")
    path = re.search(r"objectpath '([^']+)'", answer or "")
    expect(path, "no Menu property: %r" % answer)
    # The depth is typed: a bare -1 would read as an option.
    layout = s.gdbus("--dest", item, "--object-path", path.group(1), "--method", "com.canonical.dbusmenu.GetLayout",
                     "0", "int32 -1", "['label']") or ""
    quit_id = None
    for m in re.finditer(r"\((\d+), \{([^{}]*)\}", layout):  # (id, {properties}, children)
        if "'label': <'Velvaro beenden'>" in m.group(2):
            quit_id = m.group(1)
    expect(quit_id, "no item labelled 'Velvaro beenden' in %r" % layout)
    s.gdbus("--dest", item, "--object-path", path.group(1), "--method", "com.canonical.dbusmenu.Event", quit_id,
            "clicked", "<int32 0>", "0")
    expect_exit(process, 0, 20, "'Velvaro beenden'")
    expect(os.path.isfile(s.window_state_file), "no window-state file after 'Velvaro beenden'")

    s.start()
    window = s.window()
    poll(lambda: s.geometry(window) == wanted, 10, "the restored window at %s (is %s)" % (wanted, s.geometry(window)))


def a_failed_build_ends_with_101(s):
    # The per-user runtime folder is a file: the single-instance service cannot initialize.
    blocker = os.path.join(s.root, "not-a-folder")
    open(blocker, "w").close()
    s.env["XDG_RUNTIME_DIR"] = blocker
    process = s.start()
    expect_exit(process, 101, 30, "a build that fails")
    expect("Velvaro Desktop konnte nicht initialisiert werden: " in s.output(0), "no start-up failure message")
    expect(s.x11("find", WINDOW_TITLE) is None, "a window was shown")
    expect(not os.path.exists(s.window_state_file), "a window-state file was written")


def a_second_start_touches_nothing(s):
    # A window-state file from an earlier run, the desktop entry of the running instance and a
    # launch-at-login entry that the user turned on.
    first = s.start()
    s.x11("close", s.window())
    expect_exit(first, 0, 20, "closing the window")
    autostart = os.path.join(s.env["XDG_CONFIG_HOME"], "autostart", "Velvaro.desktop")
    os.makedirs(os.path.dirname(autostart))
    with open(autostart, "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Velvaro\nExec=/opt/elsewhere/velvaro\n")
    desktop_entry = os.path.join(s.env["XDG_DATA_HOME"], "applications", IDENTIFIER + ".desktop")
    running = s.start()
    s.window()
    poll(lambda: os.path.isfile(desktop_entry), 20, "the desktop entry")
    watched = [s.window_state_file, desktop_entry, autostart, os.path.join(s.env["XDG_CONFIG_HOME"], "mimeapps.list")]

    def snapshot():
        files = {}
        for path in watched:
            if os.path.exists(path):
                st = os.stat(path)
                with open(path, "rb") as f:
                    files[path] = (st.st_ino, st.st_mtime_ns, f.read())
        folders = {d: sorted(os.listdir(d)) for d in {os.path.dirname(p) for p in watched} if os.path.isdir(d)}
        return files, folders

    before = snapshot()
    expect(s.window_state_file in before[0] and autostart in before[0], "missing files before the second start")
    time.sleep(0.05)  # a write now would show in the modification time
    second = s.start("velvaro://open/inbox")
    expect_exit(second, 0, 30, "the second start")
    time.sleep(0.5)
    expect(running.poll() is None, "the running instance ended with the second start")
    expect(snapshot() == before, "the second start changed the files of the running instance")


def no_display_ends_with_101_before_any_service(s):
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
        s.env.pop(name, None)
    process = s.start()
    expect_exit(process, 101, 30, "a start without a display")
    output = s.output(0)
    expect("Velvaro Desktop konnte nicht initialisiert werden: " in output, "no start-up failure message: %r" % output)
    # Neither the single-instance service nor the setup hook ran.
    expect(not os.path.exists(os.path.join(s.env["XDG_RUNTIME_DIR"], IDENTIFIER)), "the single-instance service ran")
    expect(not os.path.exists(os.path.join(s.env["XDG_DATA_HOME"], "applications")), "the setup hook ran")
    expect(not os.path.exists(s.window_state_file), "a window-state file was written")


SCENARIOS = {f.__name__: f for f in [start_page_reaches_the_workspace, second_start_hands_over_and_exits_0,
                                      closing_the_window_ends_with_0_and_the_state_comes_back,
                                      tray_quit_ends_with_0_and_the_state_comes_back,
                                      a_failed_build_ends_with_101, a_second_start_touches_nothing,
                                      no_display_ends_with_101_before_any_service]}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--x11-tool", required=True)
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    args = parser.parse_args()
    session = Session(args.exe, args.x11_tool)
    try:
        SCENARIOS[args.scenario](session)
    except AssertionError as e:
        print("FAILED %s: %s" % (args.scenario, e))
        for name in sorted(os.listdir(session.root)):
            if name.endswith(".log"):
                print("---- " + name)
                print(open(os.path.join(session.root, name)).read()[-4000:])
        return 1
    finally:
        session.close()
    print("passed " + args.scenario)
    return 0


if __name__ == "__main__":
    sys.exit(main())
