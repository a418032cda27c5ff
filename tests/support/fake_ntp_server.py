#!/usr/bin/env python3
"""An NTP server for the end-to-end tests, on 127.0.0.1:123 of a private network.

    fake_ntp_server.py AHEAD_S WAY_S LIFETIME_S

Its clock runs AHEAD_S seconds ahead of this machine's; each answer is stamped
as if the path took WAY_S seconds each way, and sent 2 * WAY_S after the
request came. It answers only 127.0.0.1 and ends by itself after LIFETIME_S.
"""
import socket
import struct
import sys
import time

NTP_TO_UNIX = 2208988800


def stamp(t):
    t += NTP_TO_UNIX
    seconds = int(t)
    return struct.pack("!II", seconds & 0xFFFFFFFF, int((t - seconds) * 2**32) & 0xFFFFFFFF)


def main():
    ahead, way, lifetime = (float(a) for a in sys.argv[1:4])
    end = time.monotonic() + lifetime
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", 123))
    while time.monotonic() < end:
        sock.settimeout(max(0.1, end - time.monotonic()))
        try:
            request, peer = sock.recvfrom(512)
        except socket.timeout:
            continue
        arrived = time.time()
        if len(request) < 48 or peer[0] != "127.0.0.1":
            continue
        received = stamp(arrived + way + ahead)
        # No leap second, version 3, server; stratum 2; origin = the request's transmit.
        reply = (bytes([0x1C, 2, 6, 0xEC]) + bytes(8) + b"\x7f\x00\x00\x02" + received
                 + request[40:48] + received + received)
        time.sleep(max(0.0, arrived + 2 * way - time.time()))
        sock.sendto(reply, peer)


if __name__ == "__main__":
    main()
