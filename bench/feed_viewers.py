#!/usr/bin/env python3
"""Viewers of the clock's WebSocket feed, for bench/run.sh.

    feed_viewers.py PORT VIEWERS LIFETIME_S STOP_FILE OUT_FILE

Opens VIEWERS connections to ws://127.0.0.1:PORT/ws (waiting for the port to
open), writes OUT_FILE.ready with the number that got through, then notes when
each state push arrives from then on, until STOP_FILE exists or LIFETIME_S
have passed since the start, whichever comes first; it always ends by itself.
OUT_FILE gets one line of key=value figures: the delay of each push after the
second boundary it shows (the clock's Beijing read-out; zone offsets are whole
minutes, so its seconds name the second), and per second how far apart the
first and the last viewer received it.

The viewers share this machine's clock with the program. Needs Debian's
python3-websockets (call /usr/bin/python3).
"""
import asyncio
import json
import math
import os
import sys
import time

import websockets


def nearest_rank(values, q):
    if not values:
        return float("nan")
    rank = max(1, math.ceil(q * len(values)))
    return values[min(rank, len(values)) - 1]


class Figures:
    def __init__(self):
        self.connected = 0
        self.refused = 0
        self.lost = 0
        self.delays = []
        self.unmatched = 0
        self.missed = 0
        self.arrivals = {}  # second -> [first arrival, last arrival]
        # Pushes count once every viewer is in: the connecting itself holds up the server.
        self.recording = False


def second_shown(message, arrived):
    """The Unix second whose turn a state message shows, or None."""
    try:
        state = json.loads(message)
        beijing = state["readouts"]["beijing"]
        seconds = int(beijing.rsplit(":", 1)[1])
    except (ValueError, KeyError, TypeError, IndexError, AttributeError):
        return None
    if state.get("type") != "state":
        return None
    now = math.floor(arrived)
    for back in range(0, 5):
        if time.localtime(now - back).tm_sec == seconds:
            return now - back
    return None


async def viewer(uri, figures, stop, first_attempt_until):
    while True:
        try:
            connection = await websockets.connect(
                uri, ping_interval=None, open_timeout=10, close_timeout=1, compression=None)
            break
        except ConnectionRefusedError:
            # The port is not open yet: the program is still starting.
            if time.monotonic() > first_attempt_until:
                figures.refused += 1
                return
            await asyncio.sleep(0.2)
        except (OSError, asyncio.TimeoutError, websockets.exceptions.WebSocketException):
            # Closed by the server at once: over its limit of connections.
            figures.refused += 1
            return
    figures.connected += 1
    last = None
    first = True
    try:
        while not stop.is_set():
            message = await connection.recv()
            arrived = time.time()
            if first:
                # The state sent on connecting, not a push at a second's turn.
                first = False
                continue
            if not figures.recording:
                continue
            second = second_shown(message, arrived)
            if second is None:
                figures.unmatched += 1
                continue
            if second == last:
                continue
            if last is not None and second > last + 1:
                figures.missed += second - last - 1
            last = second
            figures.delays.append(1000.0 * (arrived - second))
            span = figures.arrivals.setdefault(second, [arrived, arrived])
            span[0] = min(span[0], arrived)
            span[1] = max(span[1], arrived)
    except websockets.exceptions.ConnectionClosed:
        if not stop.is_set():
            figures.lost += 1
    finally:
        await connection.close()


async def main():
    port, count, lifetime = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
    stop_file, out_file = sys.argv[4], sys.argv[5]
    begun = time.monotonic()
    end = begun + lifetime
    uri = f"ws://127.0.0.1:{port}/ws"
    figures = Figures()
    stop = asyncio.Event()
    # The first viewer waits for the port; the others follow once it is in.
    tasks = [asyncio.create_task(viewer(uri, figures, stop, min(end, begun + 60)))]
    while figures.connected == 0 and not tasks[0].done() and time.monotonic() < end:
        await asyncio.sleep(0.1)
    if figures.connected:
        for _ in range(count - 1):
            tasks.append(asyncio.create_task(viewer(uri, figures, stop, 0)))
            # Connections are opened one after the other, not all in the same instant.
            await asyncio.sleep(0.005)
    # Every attempt has ended one way or the other.
    while figures.connected + figures.refused < len(tasks) and time.monotonic() < end:
        await asyncio.sleep(0.05)
    figures.recording = True
    with open(out_file + ".ready", "w") as ready:
        ready.write(f"connected={figures.connected} refused={figures.refused}\n")
    while time.monotonic() < end and not os.path.exists(stop_file):
        await asyncio.sleep(0.2)
    stop.set()
    for task in tasks:
        task.cancel()
    await asyncio.gather(*tasks, return_exceptions=True)

    delays = sorted(figures.delays)
    spreads = sorted(1000.0 * (last - first) for first, last in figures.arrivals.values())
    with open(out_file, "w") as out:
        out.write(
            f"viewers={count} connected={figures.connected} refused={figures.refused} "
            f"lost={figures.lost} pushes={len(delays)} missed={figures.missed} "
            f"unmatched={figures.unmatched} "
            f"median_ms={nearest_rank(delays, 0.5):.1f} p99_ms={nearest_rank(delays, 0.99):.1f} "
            f"max_ms={delays[-1] if delays else float('nan'):.1f} "
            f"spread_median_ms={nearest_rank(spreads, 0.5):.1f} "
            f"spread_max_ms={spreads[-1] if spreads else float('nan'):.1f}\n")


if __name__ == "__main__":
    asyncio.run(main())
