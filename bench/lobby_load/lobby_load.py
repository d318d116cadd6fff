#!/usr/bin/env python3
"""Load test of the Veltora lobby server.

Starts a lobby with scripts/lobby-server.sh on free loopback ports (files in a
temporary folder), signs up the players, then for each player count N:
N simulated players (raw XMPP clients speaking what the program speaks:
STARTTLS, SCRAM-SHA-1, resource "Veltora501/<hex>", the lobby room, private
headline commands) arrive at a fixed rate, log in and join the lobby room;
then pairs invite each other, meet in game rooms and exchange game commands
and chat for a fixed time. Reports login-plus-join time (median, 99th
percentile), the server's CPU and memory, and messages per second.

Everything is bounded: the player count (at most 5000), each login's wait,
the play time and the whole run; clients stop by themselves and the server
is stopped at the end (it also ends with this script).

    bench/lobby_load/lobby_load.py                 # N = 100, 500, 1000
    bench/lobby_load/lobby_load.py --players 200 --rate 50
    bench/lobby_load/lobby_load.py --smoke         # 10 players, a few seconds
    bench/lobby_load/lobby_load.py --cluster 2 --players 300   # ejabberd, two nodes

With --cluster N the lobby is a cluster of N ejabberd nodes on this machine
(server/lobby/ejabberd-cluster.sh with server/lobby/ejabberd.yml); players
arrive at the nodes in turn, and CPU and memory are those of all nodes.
"""
import argparse
import asyncio
import base64
import collections
import hashlib
import hmac
import json
import multiprocessing
import os
import shutil
import socket
import ssl
import statistics
import subprocess
import sys
import tempfile
import time
import xml.parsers.expat

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "lobby-server.sh")
CLUSTER_SCRIPT = os.path.join(ROOT, "server", "lobby", "ejabberd-cluster.sh")
DOMAIN = "localhost"
ROOMS = "rooms." + DOMAIN
GAME = "Veltora501"
LOBBY = "LOBBY-Veltora501"
PASSWORD = "load-secret"
NS_MUC = "http://jabber.org/protocol/muc"
NS_MUC_USER = NS_MUC + "#user"
MAX_PLAYERS = 5000


def esc(text):
    """A room name part as the program writes it into a room address."""
    out = []
    for b in text.encode("latin-1"):
        c = chr(b)
        out.append(c if ("a" <= c <= "z" or "0" <= c <= "9" or c in "-_") else "=%02x" % b)
    return "".join(out)


def room_jid(name):
    return "%s.%s@%s" % (esc(GAME), esc(name), ROOMS)


def xml_text(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace("'", "&apos;")


def wire(data):
    """Program bytes as the wire carries them (control bytes as U+E000..)."""
    return "".join(chr(0xE000 + b) if b < 32 else chr(b) for b in data)


def nick(i):
    return "lt%05d" % i


class El:
    __slots__ = ("name", "attrs", "children", "text")

    def __init__(self, name, attrs):
        self.name, self.attrs, self.children, self.text = name, attrs, [], ""

    def child(self, name):
        for c in self.children:
            if c.name == name:
                return c
        return None


class Stream:
    """An XMPP stream over asyncio streams, parsed into top-level elements."""

    HEADER = ("<?xml version='1.0'?><stream:stream to='%s' xmlns='jabber:client' "
              "xmlns:stream='http://etherx.jabber.org/streams' version='1.0'>" % DOMAIN)

    def __init__(self, reader, writer):
        self.reader, self.writer = reader, writer
        self.restart()

    def restart(self):
        p = xml.parsers.expat.ParserCreate()
        p.buffer_text = True
        p.StartElementHandler = self._start
        p.EndElementHandler = self._end
        p.CharacterDataHandler = self._text
        self.parser, self.stack, self.queue, self.opened = p, [], collections.deque(), False
        self.send(self.HEADER)

    def _start(self, name, attrs):
        if not self.opened:
            self.opened = True
            return
        el = El(name, attrs)
        if self.stack:
            self.stack[-1].children.append(el)
        self.stack.append(el)

    def _end(self, name):
        if not self.stack:
            raise EOFError("stream closed")
        el = self.stack.pop()
        if not self.stack:
            self.queue.append(el)

    def _text(self, data):
        if self.stack:
            self.stack[-1].text += data

    def send(self, text):
        self.writer.write(text.encode("utf-8"))

    async def next(self):
        while not self.queue:
            data = await self.reader.read(65536)
            if not data:
                raise EOFError("connection closed")
            self.parser.Parse(data, False)
        return self.queue.popleft()

    async def expect(self, name):
        el = await self.next()
        if el.name != name:
            raise RuntimeError("expected %s, got %s %s" % (name, el.name, el.attrs))
        return el

    def close(self):
        try:
            self.send("</stream:stream>")
            self.writer.close()
        except Exception:
            pass


_salted = {}


async def connect(port, ctx, marks=None):
    reader, writer = await asyncio.open_connection("127.0.0.1", port, limit=1 << 20)
    s = Stream(reader, writer)
    await s.expect("stream:features")
    if marks is not None:
        marks.append(time.monotonic())
    s.send("<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>")
    await s.expect("proceed")
    await writer.start_tls(ctx, server_hostname=DOMAIN)
    if marks is not None:
        marks.append(time.monotonic())
    s.restart()
    return s, await s.expect("stream:features")


async def sign_up(port, ctx, name):
    s, _ = await connect(port, ctx)
    s.send("<iq type='set' id='r'><query xmlns='jabber:iq:register'><username>%s</username>"
           "<password>%s</password></query></iq>" % (name, PASSWORD))
    answer = await s.expect("iq")
    s.close()
    error = answer.child("error")
    if answer.attrs.get("type") != "result" and not (error and error.child("conflict")):
        raise RuntimeError("sign-up of %s refused" % name)


async def login(port, ctx, name, marks):
    s, _ = await connect(port, ctx, marks)
    # SCRAM-SHA-1, as the program's library does without channel binding.
    cnonce = base64.b64encode(os.urandom(18)).decode()
    first_bare = "n=%s,r=%s" % (name, cnonce)
    s.send("<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='SCRAM-SHA-1'>%s</auth>"
           % base64.b64encode(("n,," + first_bare).encode()).decode())
    server_first = base64.b64decode((await s.expect("challenge")).text).decode()
    fields = dict(part.split("=", 1) for part in server_first.split(","))
    key = (fields["s"], fields["i"])
    if key not in _salted:
        _salted[key] = hashlib.pbkdf2_hmac("sha1", PASSWORD.encode(), base64.b64decode(fields["s"]), int(fields["i"]))
    client_key = hmac.new(_salted[key], b"Client Key", hashlib.sha1).digest()
    stored_key = hashlib.sha1(client_key).digest()
    final_bare = "c=%s,r=%s" % (base64.b64encode(b"n,,").decode(), fields["r"])
    signature = hmac.new(stored_key, ("%s,%s,%s" % (first_bare, server_first, final_bare)).encode(),
                         hashlib.sha1).digest()
    proof = bytes(a ^ b for a, b in zip(client_key, signature))
    s.send("<response xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>%s</response>"
           % base64.b64encode(("%s,p=%s" % (final_bare, base64.b64encode(proof).decode())).encode()).decode())
    await s.expect("success")
    marks.append(time.monotonic())
    s.restart()
    await s.expect("stream:features")
    s.send("<iq type='set' id='bind'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
           "<resource>%s/%08x</resource></bind></iq>" % (GAME, int.from_bytes(os.urandom(4), "big")))
    if (await s.expect("iq")).attrs.get("type") != "result":
        raise RuntimeError("bind refused")
    marks.append(time.monotonic())
    s.send("<presence/>")
    return s


class Player:
    def __init__(self, index, port, ctx, stats):
        self.index, self.ctx, self.stats = index, ctx, stats
        self.port = port[index % len(port)] if isinstance(port, list) else port
        self.nick = nick(index)
        self.partner = nick(index ^ 1)
        self.inviter = index % 2 == 0
        self.stream = None
        self.room = None
        self.game_room = None
        self.waiters = {}
        self.next_id = 0
        self.playing_until = 0.0
        self.sent = 0

    def presence_to(self, room, available=True):
        to = "%s/%s" % (room_jid(room), self.nick)
        if available:
            self.stream.send("<presence to='%s'><x xmlns='%s'><history maxstanzas='0'/></x></presence>" % (to, NS_MUC))
        else:
            self.stream.send("<presence type='unavailable' to='%s'/>" % to)

    def command(self, to, data):
        self.stream.send("<message type='headline' to='%s@%s'><body>%s</body>"
                         "<nick xmlns='http://jabber.org/protocol/nick'>%s</nick>"
                         "<no-store xmlns='urn:xmpp:hints'/></message>"
                         % (to, DOMAIN, xml_text(wire(data)), self.nick))
        self.sent += 1

    def iq(self, kind, to, payload):
        self.next_id += 1
        key = "q%d" % self.next_id
        future = asyncio.get_running_loop().create_future()
        self.waiters[key] = future
        self.stream.send("<iq type='%s' id='%s' to='%s'>%s</iq>" % (kind, key, to, payload))
        return future

    async def join(self, room):
        """Leaves the room we are in and joins another; returns its status codes."""
        if self.room:
            self.presence_to(self.room, False)
        self.room = None
        future = asyncio.get_running_loop().create_future()
        self.waiters[("join", room_jid(room))] = future
        self.presence_to(room)
        codes = await future
        self.room = room
        return codes

    async def run(self, start_at, play_at, play_for, join_timeout):
        await asyncio.sleep(max(0.0, start_at - time.monotonic()))
        began = time.monotonic()
        try:
            marks = [began]
            self.stream = await asyncio.wait_for(login(self.port, self.ctx, self.nick, marks), join_timeout)
            reader = asyncio.create_task(self.read())
            await asyncio.wait_for(self.join(LOBBY), max(0.1, began + join_timeout - time.monotonic()))
        except Exception as e:  # a player that does not get in is counted, not fatal
            self.stats["failed"].append("%s: %s" % (self.nick, type(e).__name__ + (" " + str(e) if str(e) else "")))
            if self.stream:
                self.stream.close()
            return
        self.stats["joins"].append(time.monotonic() - began)
        marks.append(time.monotonic())
        # Steps: TCP and stream, TLS, SASL, bind, room join.
        self.stats["steps"].append([b - a for a, b in zip(marks, marks[1:])])
        self.stats["lag"].append(began - start_at)
        # What the lobby window asks on entering the lobby: the room list.
        await self.iq("get", ROOMS, "<query xmlns='http://jabber.org/protocol/disco#items'/>")
        if self.index % 100 == 0:
            self.stream.send("<message type='groupchat' to='%s'><body>hello from %s</body></message>"
                             % (room_jid(LOBBY), self.nick))
        await asyncio.sleep(max(0.0, play_at - time.monotonic()))
        self.playing_until = play_at + play_for
        if self.inviter:
            self.stats["invites"] += 1
            self.invited_at = time.monotonic()
            self.command(self.partner, b"INVITE_REQUEST#NICK=" + self.nick.encode() + b"##")
        chat_every = 2.0
        next_chat = time.monotonic() + chat_every * (1 + (self.index % 7) / 7)
        while time.monotonic() < self.playing_until and not reader.done():
            await asyncio.sleep(min(0.25, max(0.0, self.playing_until - time.monotonic())))
            if self.game_room and time.monotonic() >= next_chat:
                next_chat += chat_every
                self.stream.send("<message type='groupchat' to='%s'><body>good luck %d</body></message>"
                                 % (room_jid(self.game_room), self.sent))
        await asyncio.sleep(0.5)  # answers on their way
        reader.cancel()
        self.stream.close()

    async def read(self):
        stats = self.stats
        try:
            while True:
                el = await self.stream.next()
                now = time.monotonic()
                if el.name == "presence":
                    stats["presences"] += 1
                    frm = el.attrs.get("from", "")
                    bare, _, res = frm.partition("/")
                    key = ("join", bare)
                    if key in self.waiters:
                        x = next((c for c in el.children if c.name == "x" and c.attrs.get("xmlns") == NS_MUC_USER), None)
                        codes = {s.attrs.get("code") for s in x.children if s.name == "status"} if x else set()
                        if el.attrs.get("type") == "error":
                            self.waiters.pop(key).set_exception(RuntimeError("join refused"))
                        elif "110" in codes and res == self.nick:
                            self.waiters.pop(key).set_result(codes)
                elif el.name == "message":
                    kind = el.attrs.get("type")
                    in_play = self.playing_until and now <= self.playing_until
                    if kind == "error":
                        stats["refused"] += 1
                    elif kind == "groupchat":
                        stats["chat"] += 1
                        if in_play:
                            stats["play_messages"] += 1
                    elif kind == "headline" and el.child("nick") is not None:
                        stats["commands"] += 1
                        if in_play:
                            stats["play_messages"] += 1
                        body = el.child("body")
                        asyncio.ensure_future(self.on_command(body.text if body is not None else "", now))
                elif el.name == "iq":
                    future = self.waiters.pop(el.attrs.get("id"), None)
                    if future and not future.done():
                        future.set_result(el)
        except (EOFError, ConnectionError, ssl.SSLError, asyncio.CancelledError):
            pass  # the end of the stream, ours or the server's
        except Exception as e:
            stats["failed_play"].append("%s: %s" % (self.nick, e))

    async def on_command(self, text, now):
        if text.startswith("INVITE_REQUEST") and not self.inviter:
            self.game_room = "Veltora#%s#%s#" % (self.nick, self.partner)
            await self.join(self.game_room)
            form = ("<query xmlns='%s#owner'><x xmlns='jabber:x:data' type='submit'>" % NS_MUC +
                    "".join("<field var='%s'><value>%s</value></field>" % f for f in (
                        ("FORM_TYPE", NS_MUC + "#roomconfig"), ("muc#roomconfig_roomname", xml_text(self.game_room)),
                        ("muc#roomconfig_publicroom", "1"), ("muc#roomconfig_membersonly", "1"),
                        ("muc#roomconfig_whois", "anyone"))) + "</x></query>")
            await self.iq("set", room_jid(self.game_room), form)
            await self.iq("set", room_jid(self.game_room),
                          "<query xmlns='%s#admin'><item affiliation='member' jid='%s@%s'/></query>"
                          % (NS_MUC, self.partner, DOMAIN))
            self.command(self.partner, b"INVITE_ACCEPT#NICK=" + self.nick.encode() + b"##")
        elif text.startswith("INVITE_ACCEPT") and self.inviter:
            self.command(self.partner, b"INVITE_CONFIRMED##")
            self.game_room = "Veltora#%s#%s#" % (self.partner, self.nick)
            await self.join(self.game_room)
            self.stats["games"] += 1
            self.stats["setup"].append(time.monotonic() - self.invited_at)
            self.command(self.partner, b"PLAYERID\xfe" + self.nick.encode() + b"\xff")
        elif text.startswith("INVITE_CONFIRMED"):
            pass
        elif time.monotonic() < self.playing_until:
            # One game command answers another; every tenth is a chat line.
            n = self.sent
            if n % 10 == 9:
                self.command(self.partner, b"CHAT\xfe" + self.nick.encode() + b": nice move\xff")
            else:
                self.command(self.partner, b"DISCARD\xfe" + bytes([32 + n % 100, 33 + n % 50]) + b"\xff")


def worker(indices, port, ca, start_at, rate, first, play_at, play_for, join_timeout, results):
    stats = collections.defaultdict(int)
    for key in ("joins", "lag", "failed", "failed_play", "setup", "steps"):
        stats[key] = []
    ctx = ssl.create_default_context(cafile=ca)

    async def main():
        players = [Player(i, port, ctx, stats) for i in indices]
        await asyncio.gather(*(p.run(start_at + (i - first) / rate, play_at, play_for, join_timeout)
                               for p, i in zip(players, indices)))

    asyncio.run(main())
    results.put(dict(stats))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Server:
    def __init__(self, folder, trusted=True):
        self.env = dict(os.environ, VELTORA_LOBBY_DIR=folder, VELTORA_LOBBY_PORT=str(free_port()),
                        VELTORA_LOBBY_HTTP_PORT=str(free_port()), VELTORA_LOBBY_WATCH_PID=str(os.getpid()))
        if trusted:
            self.env["VELTORA_LOBBY_SIGNUP_TRUSTED"] = "127.0.0.1"
        self.folder, self.port = folder, int(self.env["VELTORA_LOBBY_PORT"])
        self.ca = os.path.join(folder, "certs", "ca.pem")

    def run(self, command):
        done = subprocess.run([SCRIPT, command], env=self.env, capture_output=True, text=True, timeout=60)
        if done.returncode != 0 and command == "start":
            sys.exit("lobby server did not start: " + done.stderr + done.stdout)

    def start(self):
        self.run("start")
        with open(os.path.join(self.folder, "prosody.pid")) as f:
            self.pid = int(f.read())

    def stop(self):
        self.run("stop")

    def port_of(self, index):
        return self.port

    def cpu(self):
        return process_cpu(self.pid)

    def memory(self):
        return process_memory(self.pid)


class Cluster:
    """N ejabberd nodes on this machine; player i arrives at node i mod N."""

    def __init__(self, folder, nodes):
        self.ports = [free_port() for _ in range(nodes)]
        self.env = dict(os.environ, VELTORA_CLUSTER_DIR=folder, VELTORA_CLUSTER_NODES=str(nodes),
                        VELTORA_CLUSTER_PORTS=" ".join(map(str, self.ports)), VELTORA_LOBBY_SIGNUP_TRUSTED="1",
                        VELTORA_LOBBY_WATCH_PID=str(os.getpid()))
        self.folder, self.port = folder, self.ports[0]
        self.ca = os.path.join(folder, "certs", "ca.pem")

    def run(self, command):
        return subprocess.run([CLUSTER_SCRIPT, command], env=self.env, capture_output=True, text=True, timeout=180)

    def start(self):
        done = self.run("start")
        if done.returncode != 0:
            sys.exit("lobby cluster did not start: " + done.stderr + done.stdout)
        self.pids = [int(p) for p in self.run("pids").stdout.split()]

    def stop(self):
        self.run("stop")

    def port_of(self, index):
        return self.ports[index % len(self.ports)]

    def cpu(self):
        return sum(process_cpu(pid) for pid in self.pids)

    def memory(self):
        total = collections.Counter()
        for pid in self.pids:
            total.update(process_memory(pid))
        return dict(total)


def process_cpu(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def process_memory(pid):
    values = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(("VmRSS", "VmHWM")):
                name, value = line.split(":")
                values[name] = int(value.split()[0]) / 1024
    return values


def sign_up_all(server, count, concurrency=16):
    ctx = ssl.create_default_context(cafile=server.ca)

    async def main():
        queue = list(range(count))
        sem = asyncio.Semaphore(concurrency)

        async def one(i):
            async with sem:
                await asyncio.wait_for(sign_up(server.port_of(i), ctx, nick(i)), 60)

        await asyncio.gather(*(one(i) for i in queue))

    asyncio.run(main())


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, max(0, int(round(p / 100 * len(ordered) + 0.5)) - 1))]


def run_once(server, n, args):
    server.start()
    time.sleep(0.5)
    cpu0 = server.cpu()
    procs = max(1, min(args.procs, n // 2))
    start_at = time.monotonic() + 1.0
    arrival = n / args.rate
    play_at = start_at + arrival + args.settle
    results = multiprocessing.Queue()
    pairs = list(range(0, n, 2))
    workers = []
    for w in range(procs):
        indices = sorted(i for p in pairs[w::procs] for i in (p, p + 1) if i < n)
        ports = getattr(server, "ports", server.port)
        proc = multiprocessing.Process(target=worker, args=(indices, ports, server.ca, start_at, args.rate, 0,
                                                            play_at, args.play, args.join_timeout, results))
        proc.start()
        workers.append(proc)
    # Joins are timed relative to the player's own start: index i starts at start_at + i / rate.
    samples = []
    cpu_arrival = None
    deadline = play_at + args.play + 30
    collected = []
    while len(collected) < procs and time.monotonic() < deadline:
        now = time.monotonic()
        if cpu_arrival is None and now >= play_at:
            cpu_arrival = server.cpu() - cpu0
            mem_arrival = server.memory()
        samples.append(server.memory().get("VmRSS", 0))
        try:
            collected.append(results.get(timeout=0.5))
        except Exception:
            pass
    for proc in workers:
        proc.join(timeout=5)
        if proc.is_alive():
            proc.kill()
    cpu_total = server.cpu() - cpu0
    mem = server.memory()
    server.stop()
    if cpu_arrival is None:
        cpu_arrival, mem_arrival = cpu_total, mem
    merged = collections.defaultdict(int)
    for r in collected:
        for k, v in r.items():
            merged[k] = merged[k] + v if not isinstance(v, list) else (merged[k] or []) + v
    joins = merged["joins"] or []
    report = {
        "players": n, "rate": args.rate, "joined": len(joins), "failed": len(merged["failed"] or []),
        "join_median_s": statistics.median(joins) if joins else None,
        "join_p99_s": percentile(joins, 99) if joins else None,
        "join_max_s": max(joins) if joins else None,
        "start_lag_p99_s": percentile(merged["lag"], 99) if merged["lag"] else None,
        "arrival_window_s": arrival + args.settle,
        "server_cpu_arrival_s": cpu_arrival,
        "server_cpu_arrival_pct": 100 * cpu_arrival / (arrival + args.settle),
        "server_rss_after_arrival_mb": mem_arrival.get("VmRSS"), "server_rss_peak_mb": mem.get("VmHWM"),
        "server_cpu_play_s": cpu_total - cpu_arrival,
        "games": merged["games"], "invites": merged["invites"],
        "game_setup_median_s": statistics.median(merged["setup"]) if merged["setup"] else None,
        "play_messages_per_s": merged["play_messages"] / args.play,
        "presences_received": merged["presences"], "refused": merged["refused"],
        "step_medians_s": [round(statistics.median(x), 4) for x in zip(*merged["steps"])] if merged["steps"] else None,
        "step_p99_s": [round(percentile(x, 99), 4) for x in zip(*merged["steps"])] if merged["steps"] else None,
        "failures": (merged["failed"] or [])[:5] + (merged["failed_play"] or [])[:5],
    }
    return report


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--players", default="100,500,1000", help="player counts, comma-separated")
    parser.add_argument("--rate", type=float, default=100.0, help="arrivals per second")
    parser.add_argument("--play", type=float, default=15.0, help="seconds of play after everyone arrived")
    parser.add_argument("--settle", type=float, default=5.0, help="seconds between the last arrival and play")
    parser.add_argument("--join-timeout", type=float, default=30.0, help="a player's wait for login plus join")
    parser.add_argument("--procs", type=int, default=4, help="client processes")
    parser.add_argument("--keep", help="server folder to use and keep (default: a temporary one)")
    parser.add_argument("--smoke", action="store_true", help="10 players, short: does the test still run?")
    parser.add_argument("--json", action="store_true", help="print the reports as JSON")
    parser.add_argument("--cluster", type=int, default=0, metavar="N",
                        help="an ejabberd cluster of N nodes instead of prosody")
    args = parser.parse_args()
    counts = [10] if args.smoke else [int(x) for x in args.players.split(",")]
    if args.smoke:
        args.rate, args.play, args.settle, args.procs = 50.0, 2.0, 1.0, 2
    if any(n < 2 or n > MAX_PLAYERS for n in counts):
        sys.exit("player counts are 2..%d" % MAX_PLAYERS)
    folder = args.keep or tempfile.mkdtemp(prefix="veltora-lobby-load-")
    server = Cluster(folder, args.cluster) if args.cluster else Server(folder)
    reports = []
    try:
        server.start()
        began = time.monotonic()
        sign_up_all(server, max(counts))
        print("signed up %d players in %.1f s" % (max(counts), time.monotonic() - began), file=sys.stderr)
        server.stop()
        for n in counts:
            report = run_once(server, n, args)
            reports.append(report)
            print(json.dumps(report), file=sys.stderr)
    finally:
        server.stop()
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)
    if args.json:
        print(json.dumps(reports, indent=1))
    else:
        print("%6s %7s %7s %9s %9s %9s %10s %8s %8s %9s %10s" % (
            "N", "joined", "failed", "median s", "p99 s", "max s", "CPU s/%", "RSS MB", "peak MB", "games",
            "msgs/s"))
        for r in reports:
            print("%6d %7d %7d %9s %9s %9s %10s %8.0f %8.0f %9s %10.0f" % (
                r["players"], r["joined"], r["failed"],
                "%.3f" % r["join_median_s"] if r["join_median_s"] is not None else "-",
                "%.3f" % r["join_p99_s"] if r["join_p99_s"] is not None else "-",
                "%.3f" % r["join_max_s"] if r["join_max_s"] is not None else "-",
                "%.1f/%.0f" % (r["server_cpu_arrival_s"], r["server_cpu_arrival_pct"]),
                r["server_rss_after_arrival_mb"] or 0, r["server_rss_peak_mb"] or 0,
                "%d/%d" % (r["games"], r["invites"]), r["play_messages_per_s"]))
    if any(r["failed"] for r in reports):
        sys.exit(1)


if __name__ == "__main__":
    main()
