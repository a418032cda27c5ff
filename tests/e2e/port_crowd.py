#!/usr/bin/env python3
"""Crowds the control port from loopback, without the token: FEEDS WebSocket
feeds that never send anything, and HALF requests of which only the request
line and a header were sent, each sent again as soon as the port closes it
(after its time to arrive, or to make room), so that HALF are held all the
time. Writes "feeds N half M" to READY once all are open, then holds them
until it is ended (SIGTERM).

    port_crowd.py PORT FEEDS HALF READY
"""
import selectors
import signal
import socket
import sys
import time

port, feeds_wanted, half_wanted, ready_path = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
running = True


def stop(*_):
    global running
    running = False


signal.signal(signal.SIGTERM, stop)


def connect():
    s = socket.create_connection(("127.0.0.1", port), timeout=10)
    return s


def open_feed():
    s = connect()
    s.sendall(("GET /ws HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nUpgrade: websocket\r\n"
               "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
               "Sec-WebSocket-Version: 13\r\n\r\n" % port).encode())
    head = b""
    while b"\r\n\r\n" not in head:
        chunk = s.recv(4096)
        if not chunk:
            raise RuntimeError("the feed's handshake was closed")
        head += chunk
    status = head.split(b"\r\n", 1)[0]
    if b" 101 " not in status + b" ":
        raise RuntimeError("the feed's handshake answered " + status.decode(errors="replace"))
    s.setblocking(False)
    return s


def open_half():
    s = connect()
    s.sendall(b"GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n")
    s.setblocking(False)
    return s


feeds = [open_feed() for _ in range(feeds_wanted)]
half = [open_half() for _ in range(half_wanted)]
with open(ready_path, "w") as ready:
    ready.write("feeds %d half %d\n" % (len(feeds), len(half)))

selector = selectors.DefaultSelector()
for s in feeds:
    selector.register(s, selectors.EVENT_READ, "feed")
for s in half:
    selector.register(s, selectors.EVENT_READ, "half")
reopened = 0
while running:
    for key, _ in selector.select(timeout=0.2):
        s = key.fileobj
        try:
            data = s.recv(65536)
        except (BlockingIOError, InterruptedError):
            continue
        except OSError:
            data = b""
        if data:
            continue  # a feed's states: read and dropped
        selector.unregister(s)
        s.close()
        if key.data == "half" and running:
            try:
                selector.register(open_half(), selectors.EVENT_READ, "half")
                reopened += 1
            except OSError:
                time.sleep(0.05)
print("crowd: %d half-sent requests sent again" % reopened)
