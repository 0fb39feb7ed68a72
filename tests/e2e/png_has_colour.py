#!/usr/bin/env python3
"""Exits 0 when the PNG file argv[1] has a pixel of the colour argv[2]
("r,g,b", each within 2), 1 otherwise. Reads 8-bit RGB and RGBA PNGs, the
forms the engine's screenshots take, with nothing but the standard library."""
import struct
import sys
import zlib


def rows(path):
    data = open(path, 'rb').read()
    pos, chunks, header = 8, [], None
    while pos < len(data):
        size, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + size]
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            chunks.append(body)
        pos += 12 + size
    width, height, depth, colour = header[:4]
    assert depth == 8 and colour in (2, 6), 'unexpected PNG form'
    step = 3 if colour == 2 else 4
    raw = zlib.decompress(b''.join(chunks))
    stride = width * step
    previous = bytearray(stride)
    for row in range(height):
        kind = raw[row * (stride + 1)]
        line = bytearray(raw[row * (stride + 1) + 1:(row + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - step] if i >= step else 0
            b = previous[i]
            c = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        yield line, step
        previous = line


def main():
    want = tuple(int(v) for v in sys.argv[2].split(','))
    for line, step in rows(sys.argv[1]):
        for x in range(0, len(line), step):
            if all(abs(line[x + k] - want[k]) <= 2 for k in range(3)):
                return 0
    return 1


if __name__ == '__main__':
    sys.exit(main())
