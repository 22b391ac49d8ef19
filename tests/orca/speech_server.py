#!/usr/bin/python3
"""A stand-in speech server for the Orca tests: it speaks nothing and writes
down every text it is asked to say.

It answers the part of SSIP (the protocol of speech-dispatcher) that Orca's
Python client and libspeechd use, on a unix socket, so the screen reader and
the program both talk to it through SPEECHD_ADDRESS=unix_socket:PATH.  Each
SPEAK, CHAR and KEY becomes one JSON line in the log:
    {"t": seconds, "client": "unknown:Orca:default", "kind": "speak", "text": "..."}
and each CANCEL a line of kind "cancel", so a test sees what was cut off.

usage: speech_server.py SOCKET LOG
The socket exists (and the server accepts) once the log holds a "ready" line.
"""
import json
import os
import socket
import sys
import threading
import time

NL = b"\r\n"

# What GET answers; Orca reads these back to log its own voice settings.
GET_VALUES = {
    "RATE": "0",
    "PITCH": "0",
    "PITCH_RANGE": "0",
    "VOLUME": "100",
    "LANGUAGE": "en",
    "OUTPUT_MODULE": "dummy",
    "VOICE_TYPE": "MALE1",
}


class Log:
    def __init__(self, path):
        self._file = open(path, "a", encoding="utf-8", buffering=1)
        self._lock = threading.Lock()

    def write(self, **entry):
        entry["t"] = round(time.time(), 3)
        with self._lock:
            self._file.write(json.dumps(entry, ensure_ascii=False) + "\n")
            self._file.flush()


class Client:
    """One SSIP connection; SSIP is strictly request and reply, one at a time."""

    def __init__(self, conn, number, log, ids):
        self.conn = conn
        self.number = number
        self.log = log
        self.ids = ids
        self.name = "unnamed"
        self.buffer = b""

    def readline(self):
        while NL not in self.buffer:
            chunk = self.conn.recv(4096)
            if not chunk:
                return None
            self.buffer += chunk
        line, self.buffer = self.buffer.split(NL, 1)
        return line.decode("utf-8", "replace")

    def reply(self, code, message, data=()):
        out = "".join(f"{code}-{d}\r\n" for d in data) + f"{code} {message}\r\n"
        self.conn.sendall(out.encode("utf-8"))

    def read_data(self):
        lines = []
        while True:
            line = self.readline()
            if line is None or line == ".":
                return "\n".join(lines)
            # A leading dot of a text line is doubled on the wire.
            lines.append(line[1:] if line.startswith("..") else line)

    def queued(self, kind, text):
        msg_id = self.ids()
        self.log.write(client=self.name, kind=kind, text=text)
        self.reply(225, "OK MESSAGE QUEUED", [str(msg_id)])

    def serve(self):
        while True:
            line = self.readline()
            if line is None:
                return
            words = line.split()
            if not words:
                self.reply(300, "ERR EMPTY COMMAND")
                continue
            cmd = words[0].upper()
            rest = line[len(words[0]):].strip()
            if cmd == "SPEAK":
                self.reply(230, "OK RECEIVING DATA")
                self.queued("speak", self.read_data())
            elif cmd in ("CHAR", "KEY", "SOUND_ICON"):
                self.queued(cmd.lower(), rest)
            elif cmd in ("CANCEL", "STOP"):
                self.log.write(client=self.name, kind="cancel", text="")
                self.reply(210, "OK CANCELED" if cmd == "CANCEL" else "OK STOPPED")
            elif cmd in ("PAUSE", "RESUME"):
                self.reply(210, "OK")
            elif cmd == "SET":
                if len(words) >= 4 and words[2].upper() == "CLIENT_NAME":
                    self.name = words[3]
                    self.log.write(client=self.name, kind="connect", text="")
                    self.reply(208, "OK CLIENT NAME SET")
                else:
                    self.reply(203, "OK SET")
            elif cmd == "GET":
                what = words[1].upper() if len(words) > 1 else ""
                self.reply(251, "OK GET RETURNED", [GET_VALUES.get(what, "0")])
            elif cmd == "HISTORY":
                self.reply(240, "OK CLIENT ID SENT", [str(self.number)])
            elif cmd == "LIST":
                what = words[1].upper() if len(words) > 1 else ""
                if what == "OUTPUT_MODULES":
                    self.reply(250, "OK MODULE LIST SENT", ["dummy"])
                elif what == "SYNTHESIS_VOICES":
                    self.reply(249, "OK VOICE LIST SENT", ["English\ten\tnone"])
                else:
                    self.reply(249, "OK VOICE LIST SENT", ["MALE1"])
            elif cmd == "BLOCK":
                self.reply(260, "OK INSIDE BLOCK" if "BEGIN" in line.upper() else "OK OUTSIDE BLOCK")
            elif cmd == "QUIT":
                self.reply(231, "HAPPY HACKING")
                return
            else:
                self.reply(200, "OK")


def main():
    sock_path, log_path = sys.argv[1], sys.argv[2]
    log = Log(log_path)
    try:
        os.unlink(sock_path)
    except FileNotFoundError:
        pass
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(sock_path)
    server.listen(16)
    counter = [0]
    lock = threading.Lock()

    def next_id():
        with lock:
            counter[0] += 1
            return counter[0]

    log.write(client="", kind="ready", text=sock_path)
    number = 0
    while True:
        conn, _ = server.accept()
        number += 1
        client = Client(conn, number, log, next_id)

        def run(c=client):
            try:
                c.serve()
            except OSError:
                pass
            finally:
                c.conn.close()

        threading.Thread(target=run, daemon=True).start()


if __name__ == "__main__":
    main()
