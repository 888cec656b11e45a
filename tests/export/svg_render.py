#!/usr/bin/env python3
"""A plot of a transient drawn by zef1 plot, rendered by headless Chromium
to a PNG: the picture must not be blank, the nodes' coloured lines must be
drawn inside the plot area, and nothing coloured may lie outside it but the
legend.  Exits 77 (skipped) when Chromium is not installed.

    svg_render.py ZEF1 FIXTURES_DIR
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.dom.minidom
import zlib

SKIP = 77


def chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


def read_png(path):
    """Width, height and rows of (r, g, b) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width, height, ctype = 8, b"", 0, 0, 0
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and ctype in (2, 6) and interlace == 0, "unexpected PNG layout"
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    bpp = 4 if ctype == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        filt = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if filt == 1:
                line[x] = (line[x] + a) & 255
            elif filt == 2:
                line[x] = (line[x] + b) & 255
            elif filt == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif filt == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, bpp)])
        prev = line
    return width, height, rows


def main():
    zef, fixtures = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    browser = chromium()
    if browser is None:
        print("chromium is not installed: the SVG rendering test is skipped")
        return SKIP
    work = tempfile.mkdtemp(prefix="zef-svg-")
    try:
        shutil.copy(os.path.join(fixtures, "TRHTR.PLT"), work)
        svg = os.path.join(work, "plot.svg")
        subprocess.run([zef, "-q", "plot", "TRHTR.PLT", "-o", "plot.svg", "--nodes", "1-9"], cwd=work, check=True)
        doc = xml.dom.minidom.parse(svg)
        root = doc.documentElement
        width, height = int(root.getAttribute("width")), int(root.getAttribute("height"))
        clip = doc.getElementsByTagName("clipPath")[0].getElementsByTagName("rect")[0]
        left, top = float(clip.getAttribute("x")), float(clip.getAttribute("y"))
        right = left + float(clip.getAttribute("width"))
        bottom = top + float(clip.getAttribute("height"))
        png = os.path.join(work, "plot.png")
        args = [browser, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + os.path.join(work, "profile"), "--hide-scrollbars",
                "--force-device-scale-factor=1", "--window-size=%d,%d" % (width, height),
                "--screenshot=" + png, "file://" + svg]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        subprocess.run(args, cwd=work, check=True, timeout=120, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        w, h, rows = read_png(png)
        assert w >= width and h >= height, "picture %dx%d smaller than the chart" % (w, h)
        coloured_inside = coloured_outside = ink = 0
        legend_left = right + 10
        for y in range(height):
            for x in range(width):
                r, g, b = rows[y][x]
                if max(r, g, b) < 240:
                    ink += 1
                if max(r, g, b) - min(r, g, b) < 60:
                    continue
                if left - 1 <= x <= right + 1 and top - 1 <= y <= bottom + 1:
                    coloured_inside += 1
                elif x < legend_left:
                    coloured_outside += 1
        print("ink %d, coloured inside the plot area %d, outside it %d" % (ink, coloured_inside, coloured_outside))
        assert ink > 2000, "the picture is blank"
        assert coloured_inside > 500, "no lines drawn in the plot area"
        assert coloured_outside == 0, "lines drawn outside the plot area"
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
