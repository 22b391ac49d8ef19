"""Runs the program as a blind user meets it and listens to what is said.

A Session starts, each in its own process group and all inside the session
bus of this test (see relaunch_in_own_bus):
  - a private X server (Xvfb, 1280x1024x24) and the openbox window manager,
    without which a dialog never takes the keyboard focus;
  - the stand-in speech server (speech_server.py), which logs every text;
  - the Orca screen reader, replacing any other, speaking into that server;
  - tools/fake-reddit on 127.0.0.1, on a port the system picks;
  - the program, with an empty HOME, pointed at the fake server, speaking
    through the same speech server, with a stand-in browser on PATH.
Keys go in through xdotool (XTEST).  A test waits for spoken lines with a
deadline and never sleeps for a fixed time where it can wait for a line.
"""
import contextlib
import ctypes
import html
import json
import os
import pickle
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
PY = "/usr/bin/python3"  # the system one: Orca and its modules live there

# How long one spoken line may take to come.  Orca on a loaded machine is
# slow to notice a new window; nothing here waits this long when all is well.
LINE_SECONDS = float(os.environ.get("QUELMO_ORCA_LINE_SECONDS", "25"))


class HeardError(AssertionError):
    pass


def relaunch_in_own_bus():
    """Runs this script again inside a private session bus, once.  Orca, the
    accessibility bus and the program then see nothing of the caller's
    desktop, and the bus ends with the test."""
    if os.environ.get("QUELMO_ORCA_OWN_BUS") == "1":
        return
    env = dict(os.environ, QUELMO_ORCA_OWN_BUS="1")
    for name in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    os.execvpe("dbus-run-session", ["dbus-run-session", "--", PY] + sys.argv, env)


def _die_with_parent():
    # A child outlives a harness killed by the test driver's timeout
    # otherwise; this asks the kernel to end it with us.
    libc = ctypes.CDLL("libc.so.6", use_errno=True)
    libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def clean_speech(text):
    """Orca sends SSML; a user hears only its words.  Plain text (the
    program's own speech) is taken as it is."""
    if text.lstrip().startswith("<speak"):
        text = html.unescape(re.sub(r"<[^<>]*>", " ", text))
    return re.sub(r"\s+", " ", text).strip()


class Line:
    def __init__(self, index, t, who, kind, text):
        self.index, self.t, self.who, self.kind, self.text = index, t, who, kind, text

    def show(self, t0):
        what = self.text if self.kind == "speak" else f"({self.kind}) {self.text}".strip()
        return f"{self.index:4d} {self.t - t0:7.2f}s {self.who.upper() + ':':6s} {what}"


class Session:
    def __init__(self, name, build_dir, source_dir):
        self.name = name
        self.build_dir = os.path.abspath(build_dir)
        self.source_dir = os.path.abspath(source_dir)
        self.program = os.path.join(self.build_dir, "core", "quelmo")
        self.fake_program = os.path.join(self.build_dir, "tools", "fake-reddit", "fake-reddit")
        self.procs = {}  # name -> Popen, in start order
        self.cursor = 0  # lines before it have been matched or passed over
        self.steps = []  # (name, passed)
        self.t0 = time.time()
        self.base_url = None
        self.refresh_token = None
        self.username = None

    # ------------------------------------------------------------ start and stop

    def open(self):
        self.root = tempfile.mkdtemp(prefix="quelmo-orca-")
        self.speech_log = self._path("speech.jsonl")
        self._start()

    def close(self):
        for name in reversed(list(self.procs)):
            self._stop(name)
        if os.environ.get("QUELMO_ORCA_KEEP") == "1":
            print(f"[orca] files kept in {self.root}")
        else:
            shutil.rmtree(self.root, ignore_errors=True)

    def _path(self, *parts):
        return os.path.join(self.root, *parts)

    def _start(self):
        for d in ("home/.config", "home/.local/share", "home/.cache", "run", "bin", "browser", "work"):
            os.makedirs(self._path(d), exist_ok=True)
        os.chmod(self._path("run"), 0o700)
        for exe in (self.program, self.fake_program):
            if not os.access(exe, os.X_OK):
                raise RuntimeError(f"{exe} is not built")
        missing = [t for t in ("Xvfb", "openbox", "orca", "xdotool") if not shutil.which(t)]
        if missing:
            raise RuntimeError(f"not installed: {' '.join(missing)} (scripts/install-deps.sh installs them)")

        # The stand-in browser, as xdg-open (what wx tries first) and BROWSER.
        browser = self._path("bin", "xdg-open")
        os.symlink(os.path.join(HERE, "browser.py"), browser)

        # The program reads its sounds and tables from its working directory.
        for entry in ("sounds", "table.json", "prefs.json"):
            src = os.path.join(self.source_dir, entry)
            if os.path.exists(src):
                os.symlink(src, self._path("work", entry))

        env = {k: v for k, v in os.environ.items()
               if k not in ("GTK_A11Y", "NO_AT_BRIDGE", "AT_SPI_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY",
                            "SPEECHD_ADDRESS", "BROWSER", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                            "XDG_RUNTIME_DIR", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS", "XDG_SESSION_TYPE")
               and not k.startswith("QUELMO_")}
        env.update(
            HOME=self._path("home"),
            XDG_CONFIG_HOME=self._path("home", ".config"),
            XDG_DATA_HOME=self._path("home", ".local", "share"),
            XDG_CACHE_HOME=self._path("home", ".cache"),
            XDG_RUNTIME_DIR=self._path("run"),
            LANG="C.UTF-8",
            LC_ALL="C.UTF-8",
            PATH=self._path("bin") + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
            BROWSER=browser,
            QUELMO_TEST_BROWSER_DIR=self._path("browser"),
            SPEECHD_ADDRESS="unix_socket:" + self._path("speech.sock"),
            SDL_AUDIODRIVER="dummy",
            GTK_THEME="Adwaita",
        )
        self.env = env

        self._start_x()
        self._start_window_manager()
        self._start_speech()
        self._start_orca()
        self._start_fake_reddit()

    def _spawn(self, name, argv, cwd=None, stdout=None):
        log = open(self._path(f"{name}.log"), "wb")
        proc = subprocess.Popen(argv, env=self.env, cwd=cwd or self.root, stdin=subprocess.DEVNULL,
                                stdout=stdout if stdout is not None else log, stderr=log,
                                start_new_session=True, preexec_fn=_die_with_parent)
        self.procs[name] = proc
        return proc

    def _stop(self, name):
        proc = self.procs.pop(name, None)
        if proc is None:
            return
        if proc.poll() is None:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(proc.pid, signal.SIGTERM)
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                with contextlib.suppress(ProcessLookupError):
                    os.killpg(proc.pid, signal.SIGKILL)
                proc.wait(timeout=5)
        else:
            # The leader is gone; its group may still hold children.
            with contextlib.suppress(ProcessLookupError):
                os.killpg(proc.pid, signal.SIGKILL)

    def _wait_for(self, what, test, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            result = test()
            if result:
                return result
            for name, proc in self.procs.items():
                if proc.poll() is not None and name in ("xvfb", "speech", "fake-reddit"):
                    raise RuntimeError(f"{name} ended while waiting for {what}:\n{self._tail(name)}")
            time.sleep(0.05)
        raise RuntimeError(f"timed out waiting for {what}")

    def _start_x(self):
        read_end, write_end = os.pipe()
        proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                                 "-nolisten", "tcp", "-noreset"],
                                env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=open(self._path("xvfb.log"), "wb"), pass_fds=(write_end,),
                                start_new_session=True, preexec_fn=_die_with_parent)
        self.procs["xvfb"] = proc
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as r:
            while not number.endswith(b"\n"):
                chunk = r.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not start:\n" + self._tail("xvfb"))
                number += chunk
        self.env["DISPLAY"] = ":" + number.decode().strip()

    def _start_window_manager(self):
        ready = self._path("openbox.ready")
        self._spawn("openbox", ["openbox", "--sm-disable", "--startup", f"touch {ready}"])
        self._wait_for("openbox", lambda: os.path.exists(ready), 20)

    def _start_speech(self):
        self._spawn("speech", [PY, os.path.join(HERE, "speech_server.py"), self._path("speech.sock"),
                               self.speech_log])
        self._wait_for("the speech server", lambda: os.path.exists(self.speech_log) and
                       any(e["kind"] == "ready" for e in self._entries()), 10)

    def _start_orca(self):
        self._spawn("orca", [PY, "/usr/bin/orca", "--replace"])
        # Orca greets with a line of its own once it listens.
        try:
            self._wait_for("Orca to speak", lambda: any(l.who == "orca" for l in self.lines()), 60)
        except RuntimeError:
            raise RuntimeError("Orca did not start:\n" + self._tail("orca"))
        self.cursor = len(self.lines())

    def _start_fake_reddit(self):
        out = self._path("fake-reddit.out")
        with open(out, "wb") as f:
            # New feed items once an hour: within a test the world holds
            # still, so what the test reads from it is what the program shows.
            self._spawn("fake-reddit", [self.fake_program, "--port", "0", "--interval", "3600"], stdout=f)

        def started():
            text = open(out, encoding="utf-8", errors="replace").read()
            base = re.search(r"serving on (http://127\.0\.0\.1:\d+)", text)
            token = re.search(r"signed-in user:\s+u/(\S+) \(refresh token (\S+)\)", text)
            return (base.group(1), token.group(1), token.group(2)) if base and token else None

        self.base_url, self.username, self.refresh_token = self._wait_for("fake-reddit", started, 20)
        self.env.update(QUELMO_WWW_BASE=self.base_url, QUELMO_OAUTH_BASE=self.base_url,
                        QUELMO_MAKER_HOST=self.base_url)

    # Asks the accessibility registry whether the process has joined it, in a
    # process of its own that runs in the test's session.
    _REGISTERED = (
        "import sys\n"
        "sys.path.insert(0, sys.argv[1])\n"
        "from atspi_session import app_of\n"
        "sys.exit(0 if app_of(int(sys.argv[2])) is not None else 1)\n")

    def _registered(self, pid):
        widgets = os.path.join(HERE, "..", "platform", "widgets")
        try:
            return subprocess.run([sys.executable, "-c", self._REGISTERED, widgets, str(pid)], env=self.env,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, timeout=10).returncode == 0
        except subprocess.TimeoutExpired:
            return False

    def start_program(self, seconds=20):
        """Starts the program (again) and waits until it has joined the
        accessibility registry; the caller then waits for what is heard.
        On a loaded two-core machine the registry now and then never answers
        a program's registration (the toolkit gives up after 25 s with
        "Couldn't register with accessibility bus"), and a screen reader
        then hears nothing of it. Such a start is made once more, and said
        so; a program that never joins still fails the step that listens."""
        for attempt in (1, 2):
            self._stop("quelmo")
            self.cursor = len(self.lines())
            proc = self._spawn("quelmo", [self.program], cwd=self._path("work"))
            deadline = time.monotonic() + seconds
            while time.monotonic() < deadline and proc.poll() is None:
                if self._registered(proc.pid):
                    return
                time.sleep(0.5)
            if proc.poll() is not None or attempt == 2:
                return
            print(f"   note   the program had not joined the accessibility registry after {seconds} s;"
                  " started again", flush=True)

    def stop_program(self):
        self._stop("quelmo")

    @property
    def data_folder(self):
        return self._path("home", ".config", "Quelmo for Reddit")

    def write_account(self, name, record):
        """Puts an account file in the data folder as earlier versions wrote
        it: one pickled list (protocol 4)."""
        os.makedirs(self.data_folder, exist_ok=True)
        with open(os.path.join(self.data_folder, name + ".dat"), "wb") as f:
            pickle.dump(record, f, protocol=4)

    def older_form_token(self):
        """The fake server's refresh token as the account files of earlier
        versions held it."""
        return zlib.compress(self.refresh_token.encode())

    def reddit(self, path):
        """Asks the fake server what it serves, as a Reddit client would:
        the test's own view of the posts and comments the program shows."""
        import base64
        import urllib.parse
        import urllib.request
        if not getattr(self, "_access_token", None):
            form = urllib.parse.urlencode({"grant_type": "refresh_token",
                                           "refresh_token": self.refresh_token}).encode()
            req = urllib.request.Request(self.base_url + "/api/v1/access_token", data=form, headers={
                "Authorization": "Basic " + base64.b64encode(b"orca-test:").decode(),
                "User-Agent": "quelmo-orca-test"})
            with urllib.request.urlopen(req, timeout=10) as r:
                self._access_token = json.load(r)["access_token"]
        req = urllib.request.Request(self.base_url + path, headers={
            "Authorization": "bearer " + self._access_token, "User-Agent": "quelmo-orca-test"})
        with urllib.request.urlopen(req, timeout=10) as r:
            return json.load(r)

    # ------------------------------------------------------------ what is heard

    def _entries(self):
        try:
            with open(self.speech_log, encoding="utf-8") as f:
                return [json.loads(l) for l in f if l.endswith("\n")]
        except FileNotFoundError:
            return []

    def lines(self):
        out = []
        for e in self._entries():
            if e["kind"] not in ("speak", "char", "key", "cancel"):
                continue
            client = e["client"].lower()
            who = "app" if ":quelmo:" in client else "orca" if "orca" in client else e["client"]
            out.append(Line(len(out), e["t"], who, e["kind"], clean_speech(e["text"])))
        return out

    def heard_log(self, mark=None):
        lines = self.lines()
        rows = []
        for l in lines:
            if mark is not None and l.index == mark:
                rows.append("     ---- (the expected lines were looked for from here on) ----")
            rows.append(l.show(self.t0))
        return "\n".join(rows) if rows else "     (nothing was spoken)"

    @staticmethod
    def _find(lines, start, fragments, who):
        """The index after the line where the last of `fragments` was heard,
        each after the one before it, or None.  The lines are read as one
        text, so a sentence that the screen reader spoke in two pieces is
        still found."""
        text, owners = "", []
        for l in lines[start:]:
            if l.kind == "speak" and l.text and (who is None or l.who == who):
                if text:
                    text += " "
                    owners.append(owners[-1])
                text += l.text
                owners.extend([l.index] * len(l.text))
        pos = 0
        for frag in fragments:
            if isinstance(frag, re.Pattern):
                m = frag.search(text, pos)
                if not m or m.end() == m.start():
                    return None
                pos = m.end()
            else:
                k = text.find(frag, pos)
                if k < 0 or not frag:
                    return None
                pos = k + len(frag)
        return owners[pos - 1] + 1 if fragments else start

    def expect(self, *fragments, who=None, seconds=None):
        """Waits until `fragments` (texts or compiled patterns) are heard in
        this order after what was matched before; returns the lines heard."""
        deadline = time.monotonic() + (seconds or LINE_SECONDS)
        start = self.cursor
        while True:
            lines = self.lines()
            end = self._find(lines, start, fragments, who)
            if end is not None:
                self.cursor = end
                return lines[start:end]
            if time.monotonic() > deadline:
                wanted = " ... ".join(f.pattern if isinstance(f, re.Pattern) else repr(f) for f in fragments)
                by = f" from {who}" if who else ""
                raise HeardError(f"not heard{by} within {seconds or LINE_SECONDS:.0f} s: {wanted}")
            if "quelmo" in self.procs and self.procs["quelmo"].poll() is not None:
                raise HeardError(f"the program ended (status {self.procs['quelmo'].returncode}) while waiting "
                                 f"for: {fragments}")
            time.sleep(0.1)

    def not_heard(self, fragment, since):
        """Fails when `fragment` was spoken at or after line `since`."""
        for l in self.lines()[since:]:
            if l.kind == "speak" and fragment in l.text:
                raise HeardError(f"heard what should not have been said: {l.text!r}")

    def mark(self):
        return len(self.lines())

    # ------------------------------------------------------------ keys

    def key(self, *names):
        """Presses keys (xdotool names: Tab, Return, shift+Tab, alt+1).  What
        was said before the first key is passed over."""
        self.cursor = len(self.lines())
        for n in names:
            subprocess.run(["xdotool", "key", "--clearmodifiers", n], env=self.env, check=True, timeout=20)

    def type(self, text):
        self.cursor = len(self.lines())
        subprocess.run(["xdotool", "type", "--delay", "20", "--clearmodifiers", text], env=self.env,
                       check=True, timeout=60)

    def browser_code(self, seconds=20):
        """The code that the stand-in browser read on the authorisation page."""
        path = self._path("browser", "code.txt")
        return self._wait_for("the browser to show a code", lambda: os.path.exists(path) and
                              open(path, encoding="utf-8").read().strip(), seconds)

    def forget_browser_code(self):
        with contextlib.suppress(FileNotFoundError):
            os.unlink(self._path("browser", "code.txt"))

    # ------------------------------------------------------------ steps and reports

    @contextlib.contextmanager
    def step(self, name, soft=False):
        """A named step of the scenario.  A soft step that fails is reported
        and the scenario goes on (what follows does not depend on it); any
        other failure ends the scenario."""
        start = self.cursor
        try:
            yield
        except HeardError as e:
            self.steps.append((name, str(e)))
            if not soft:
                self.failed_from = start
                raise
            return
        except BaseException as e:
            self.steps.append((name, str(e) or type(e).__name__))
            self.failed_from = start
            raise
        self.steps.append((name, None))

    def failures(self):
        return [(name, why) for name, why in self.steps if why is not None]

    def press_until(self, key, *fragments, tries=6, seconds_each=5):
        """Presses `key` until `fragments` are heard after one press, as a
        user tabs or arrows until the thing wanted is spoken."""
        for _ in range(tries):
            self.key(key)
            try:
                return self.expect(*fragments, seconds=seconds_each)
            except HeardError:
                continue
        wanted = " ... ".join(f.pattern if isinstance(f, re.Pattern) else repr(f) for f in fragments)
        raise HeardError(f"not heard after pressing {key} {tries} times: {wanted}")

    def heard_since(self, since, fragment):
        """Whether `fragment` was spoken from line `since` up to the cursor."""
        return any(l.kind == "speak" and fragment in l.text for l in self.lines()[since:self.cursor])

    def _tail(self, name, lines=25):
        try:
            with open(self._path(f"{name}.log"), encoding="utf-8", errors="replace") as f:
                return "".join(f.readlines()[-lines:])
        except FileNotFoundError:
            return ""

    def report(self, error=None):
        out = [f"== Orca test {self.name}"]
        for name, why in self.steps:
            out.append(f"   {'ok    ' if why is None else 'FAILED'} {name}")
            if why is not None:
                out.append(f"          {why}")
        if error is not None:
            out.append(f"\n== what ended the test\n   {error}")
        if error is not None or self.failures() or os.environ.get("QUELMO_ORCA_SHOW") == "1":
            out.append("\n== everything spoken (ORCA: the screen reader, APP: the program's own speech)")
            out.append(self.heard_log(getattr(self, "failed_from", None)))
            for name in ("quelmo", "orca", "fake-reddit"):
                tail = self._tail(name)
                if tail.strip():
                    out.append(f"\n== last output of {name}\n{tail}")
        return "\n".join(out)


def run(name, scenario, argv):
    """Runs one scenario; the exit status tells CTest how it went."""
    import argparse
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--seconds", type=int, default=240)
    args = parser.parse_args(argv)

    def too_long(signum, frame):
        raise TimeoutError(f"the scenario took longer than {args.seconds} s")

    signal.signal(signal.SIGALRM, too_long)
    def stopped(signum, frame):
        raise KeyboardInterrupt(f"stopped by signal {signum}")

    signal.signal(signal.SIGTERM, stopped)
    # One screen reader at a time on this machine, whoever started it: a
    # second Orca replaces the first. The wait for another run's turn is not
    # counted in this scenario's time.
    import fcntl
    lock = open(os.path.join(tempfile.gettempdir(), "quelmo-orca.lock"), "w")
    fcntl.flock(lock, fcntl.LOCK_EX)
    signal.alarm(args.seconds)
    session = Session(name, args.build, args.source)
    try:
        session.open()
        scenario(session)
        print(session.report())
        return 1 if session.failures() else 0
    except (HeardError, RuntimeError, TimeoutError, KeyboardInterrupt, subprocess.SubprocessError, OSError) as e:
        print(session.report(e))
        return 1
    finally:
        signal.alarm(0)
        session.close()
