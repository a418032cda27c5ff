#!/usr/bin/env python3
"""Draws the application icon: a green seven-segment "8" with a red colon on
black, at 16, 32 and 48 pixels, and writes it as resources/vantrel.ico."""
import struct
import sys

# Segments on a 16 x 16 design grid: (x0, y0, x1, y1), y downwards.
SEGMENTS = [
    (4, 1, 11, 2), (11, 2, 12, 7), (11, 8, 12, 13), (4, 13, 11, 14),
    (3, 8, 4, 13), (3, 2, 4, 7), (4, 7, 11, 8),
]
COLON = [(13, 4, 14, 5), (13, 10, 14, 11)]
GREEN = (0, 230, 60, 255)
RED = (230, 30, 30, 255)
BLACK = (16, 16, 16, 255)


def render(size):
    scale = size / 16.0
    pixels = [[BLACK] * size for _ in range(size)]
    for shapes, colour in ((SEGMENTS, GREEN), (COLON, RED)):
        for x0, y0, x1, y1 in shapes:
            for y in range(int(y0 * scale), max(int(y1 * scale), int(y0 * scale) + 1)):
                for x in range(int(x0 * scale), max(int(x1 * scale), int(x0 * scale) + 1)):
                    pixels[y][x] = colour
    # Rounded corners: leave them transparent.
    r = max(1, size // 8)
    for y in range(size):
        for x in range(size):
            dx = max(r - x, x - (size - 1 - r), 0)
            dy = max(r - y, y - (size - 1 - r), 0)
            if dx * dx + dy * dy > r * r:
                pixels[y][x] = (0, 0, 0, 0)
    return pixels


def dib(pixels):
    size = len(pixels)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    body = b''.join(bytes((b, g, r, a)) for row in reversed(pixels) for (r, g, b, a) in row)
    mask_row = ((size + 31) // 32) * 4
    mask = b''
    for row in reversed(pixels):
        bits = bytearray(mask_row)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + body + mask


def main(path):
    images = [dib(render(s)) for s in (16, 32, 48)]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in zip((16, 32, 48), images):
        out += struct.pack('<BBBBHHII', s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b''.join(images)
    with open(path, 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'resources/vantrel.ico')
