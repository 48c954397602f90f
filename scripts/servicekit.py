"""A throw-away PostgreSQL server and vantry-service processes, for the scale test and the benchmark.

Everything lives in one temporary folder and listens on loopback only; close() removes it all.
"""
import glob
import http.client
import json
import os
import pwd
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time


class Unavailable(Exception):
    """PostgreSQL cannot be started on this machine."""


def free_port():
    """A free loopback port below the kernel's ephemeral range: the kernel never hands one of those
    to a connection, so a port noted now and bound later (or again, after an outage) is not taken
    meanwhile by a client of a test running beside this one."""
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range", encoding="ascii") as f:
            low = int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        low = 32768
    for _ in range(200):
        port = random.randrange(min(10000, low // 2), low)
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
            try:
                s.bind(("127.0.0.1", port))
                return port
            except OSError:
                continue
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def postgres_bin():
    wanted = os.environ.get("VANTRY_PG_BIN")
    if wanted:
        return wanted
    found = sorted(glob.glob("/usr/lib/postgresql/*/bin/initdb"))
    if not found:
        raise Unavailable("no PostgreSQL server binaries (Debian's postgresql package) under /usr/lib/postgresql")
    return os.path.dirname(found[-1])


class Postgres:
    """initdb + postgres in a temporary folder, as an unprivileged user when started as root."""

    USER = "vantry"

    def __init__(self, fsync=False):
        self.bin = postgres_bin()
        self.root = tempfile.mkdtemp(prefix="vantry-pg-")
        self.data = os.path.join(self.root, "data")
        self.log = os.path.join(self.root, "postgres.log")
        self.password = "pw-" + os.urandom(6).hex()
        self.port = None
        self.started = False
        self.prefix = []
        # A stop request must still reach close(): make SIGTERM unwind like an exception.
        if signal.getsignal(signal.SIGTERM) == signal.SIG_DFL:
            signal.signal(signal.SIGTERM, lambda sig, _frame: sys.exit(128 + sig))
        if os.geteuid() == 0:
            # initdb refuses to run as root: the server runs as nobody, in a folder nobody owns.
            nobody = pwd.getpwnam("nobody")
            os.chown(self.root, nobody.pw_uid, nobody.pw_gid)
            self.prefix = ["setpriv", "--reuid=%d" % nobody.pw_uid, "--regid=%d" % nobody.pw_gid, "--clear-groups"]
        try:
            self._start(fsync)
        except Unavailable:
            self.close()
            raise

    def _run(self, args, **kw):
        return subprocess.run(self.prefix + args, capture_output=True, text=True, cwd=self.root, **kw)

    def _start(self, fsync):
        pwfile = os.path.join(self.root, "pw")
        with open(pwfile, "w") as f:
            f.write(self.password + "\n")
        if self.prefix:
            os.chown(pwfile, pwd.getpwnam("nobody").pw_uid, -1)
        r = self._run([os.path.join(self.bin, "initdb"), "-D", self.data, "-U", self.USER, "--pwfile", pwfile,
                       "-E", "UTF8", "--no-locale", "--auth-local=trust", "--auth-host=scram-sha-256"])
        os.unlink(pwfile)
        if r.returncode != 0:
            raise Unavailable("initdb failed: " + (r.stderr.strip().splitlines() or ["?"])[-1])
        for _ in range(5):
            self.port = free_port()
            options = "-c listen_addresses=127.0.0.1 -p %d -k %s -c max_connections=200" % (self.port, self.root)
            if not fsync:
                options += " -c fsync=off -c synchronous_commit=off -c full_page_writes=off"
            r = self._run([os.path.join(self.bin, "pg_ctl"), "-D", self.data, "-l", self.log, "-w", "-t", "30",
                           "-o", options, "start"])
            if r.returncode == 0:
                self.started = True
                break
        if not self.started:
            tail = open(self.log).read()[-400:] if os.path.exists(self.log) else r.stderr
            raise Unavailable("the server did not start: " + tail.strip())
        r = self._run([os.path.join(self.bin, "createdb"), "-h", self.root, "-p", str(self.port), "-U", self.USER,
                       "vantry"])
        if r.returncode != 0:
            raise Unavailable("createdb failed: " + r.stderr.strip())

    def url(self, name="vantry"):
        return "postgresql://%s:%s@127.0.0.1:%d/%s" % (self.USER, self.password, self.port, name)

    def create(self, name):
        """Another empty database on the same server; returns its URL."""
        r = self._run([os.path.join(self.bin, "createdb"), "-h", self.root, "-p", str(self.port), "-U", self.USER,
                       name])
        if r.returncode != 0:
            raise Unavailable("createdb failed: " + r.stderr.strip())
        return self.url(name)

    def close(self):
        if self.started:
            self._run([os.path.join(self.bin, "pg_ctl"), "-D", self.data, "-m", "immediate", "-w", "stop"])
            self.started = False
        shutil.rmtree(self.root, ignore_errors=True)


class Service:
    """One vantry-service process on a free loopback port."""

    def __init__(self, binary, db, log, token=None, port=0, args=()):
        self.log_path = log
        env = dict(os.environ)
        if token:
            env["VANTRY_SERVICE_TOKEN"] = token
        self.log = open(log, "w")
        self.proc = subprocess.Popen([binary, "--port", str(port), "--db", db] + list(args), stdout=subprocess.PIPE,
                                     stderr=self.log, env=env, text=True)
        self.port = None

    def wait_ready(self, limit=30):
        deadline = time.time() + limit
        while time.time() < deadline:
            line = self.proc.stdout.readline()
            if not line:
                break
            if line.startswith("listening on "):
                self.port = int(line.rsplit(":", 1)[1])
                return
        self.kill()
        raise RuntimeError("vantry-service did not start; its log: " + open(self.log_path).read()[-600:])

    def kill(self, sig=signal.SIGKILL):
        if self.proc.poll() is None:
            self.proc.send_signal(sig)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()

    def alive(self):
        return self.proc.poll() is None


def start_services(binary, db, count, folder, token=None, args=()):
    """Starts `count` processes at once (so their first starts meet on an empty database)."""
    services = [Service(binary, db, os.path.join(folder, "service%d.log" % i), token, args=args)
                for i in range(count)]
    try:
        for s in services:
            s.wait_ready()
    except Exception:
        for s in services:
            s.kill()
        raise
    return services


def request(conn, method, path, body=None, token=None):
    headers = {"Content-Type": "application/json"}
    if token:
        headers["Authorization"] = "Bearer " + token
    conn.request(method, path, body=body, headers=headers)
    r = conn.getresponse()
    return r.status, r.read()


def read_paged(conn, path, token=None):
    """GET `path` page by page, following the "next" links: (status, [each page's JSON])."""
    pages = []
    while path:
        headers = {"Authorization": "Bearer " + token} if token else {}
        conn.request("GET", path, headers=headers)
        r = conn.getresponse()
        body = r.read()
        if r.status != 200:
            return r.status, pages
        pages.append(json.loads(body))
        m = re.search(r'<([^>]+)>; rel="next"', r.getheader("Link") or "")
        path = m.group(1) if m else None
    return 200, pages


def merge_tree(pages):
    """The tree read in pages of leaves, put back together."""
    def merge(into, page):
        if not isinstance(into, dict) or not isinstance(page, dict):
            return page
        for k, v in page.items():
            into[k] = merge(into.get(k), v)
        return into
    tree = None
    for page in pages:
        tree = merge(tree, page) if tree is not None else page
    return tree


def connect(port, timeout=15):
    return http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
