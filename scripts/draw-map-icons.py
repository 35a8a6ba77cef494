#!/usr/bin/env python3
"""Draws the map point icons of resources/MapIcons: one 24x24 PNG per feature
code a place's point of interest may carry, plus "other.png" for a point
without one. Codes of one kind share a drawing: a round badge in the kind's
colour with a white sign. Run it again after changing the tables; it needs
nothing beyond the standard library.

    python3 scripts/draw-map-icons.py [folder]
"""
import math
import os
import struct
import sys
import zlib

SIZE = 24
SAMPLES = 4  # per pixel side

# Kinds: colour and sign.
KINDS = {
    "worship": ((122, 72, 160), "cross"),
    "grave": ((96, 96, 96), "cross"),
    "fortress": ((150, 90, 50), "tower"),
    "history": ((170, 120, 40), "column"),
    "water": ((40, 110, 200), "drop"),
    "terrain": ((120, 95, 70), "peak"),
    "green": ((50, 140, 60), "tree"),
    "town": ((200, 60, 50), "ring"),
    "area": ((90, 110, 130), "square"),
    "transport": ((60, 60, 140), "arch"),
    "building": ((200, 120, 30), "house"),
    "other": ((110, 110, 110), "dot"),
}

# Feature codes by kind (the place-data service's codes).
CODES = {
    "worship": "CH CTRR MSQE MSTY TMPL SYG CVNT SHRN PGDA CTRM",
    "grave": "CMTY GRVE BUR TMB",
    "fortress": "CSTL FT PAL TOWR WALL WALLA",
    "history": "HSTS RUIN MNMT ANS ARCH OBPT MUS",
    "water": "LK LKS STM STMS RSV PND PNDS BAY SEA SPNG FLLS WLL CNL HBR INLT LGN OCN SD GULF",
    "terrain": "MT MTS PK PKS HLL HLLS PASS VAL CLF CAVE VLC PLAT RDGE ISL ISLS PEN CAPE BCH DSRT",
    "green": "PRK FRST GDN WOOD RESV ZOO VIN ORCH GRSLD MDW RES RESN",
    "town": "PPL PPLA PPLA2 PPLA3 PPLA4 PPLA5 PPLC PPLG PPLL PPLR PPLS PPLX PPLH PPLQ PPLW STLMT",
    "area": "ADM1 ADM2 ADM3 ADM4 ADM5 ADMD PCLI PCLD PCLS TERR RGN AREA ZN",
    "transport": "BDG RSTN RSTP AIRP AIRF PRT MAR LTHSE TNL DAM RD RDJCT BUSTN FY",
    "building": "BLDG SCH SCHC UNIV HSP LIBR THTR STDM HTL REST MKT PO BANK MALL SQR FRM FRMS MILL FCTY "
                "GOVL CTHSE PSTB PP HSE HSEC INN OPRA SPA CSNO",
}


def inside(shape, x, y):
    """Whether the point (in units of the icon, 0..24) is part of the sign."""
    cx, cy = 12.0, 12.0
    if shape == "cross":
        return (abs(x - cx) < 1.6 and 5.5 < y < 18.5) or (abs(y - 9.5) < 1.6 and 7.5 < x < 16.5)
    if shape == "tower":
        body = 8 < x < 16 and 9 < y < 18
        crenels = 9 > y > 6 and 8 < x < 16 and int((x - 8) / 2) % 2 == 0
        door = 10.8 < x < 13.2 and 14 < y < 18
        return (body or crenels) and not door
    if shape == "column":
        shaft = 10 < x < 14 and 8 < y < 16.5
        top = 8 < x < 16 and 6 < y < 8
        foot = 8 < x < 16 and 16.5 < y < 18.5
        return shaft or top or foot
    if shape == "drop":
        if math.hypot(x - cx, y - 14) < 4.2:
            return True
        return 7 < y <= 14 and abs(x - cx) < (y - 7) * 0.6
    if shape == "peak":
        return 17.5 > y > 6.5 and abs(x - cx) < (y - 6.5) * 0.62
    if shape == "tree":
        return math.hypot(x - cx, y - 10) < 4.6 or (abs(x - cx) < 1.2 and 10 < y < 18.5)
    if shape == "ring":
        d = math.hypot(x - cx, y - cy)
        return 3.2 < d < 5.4 or d < 1.6
    if shape == "square":
        outer = 6.5 < x < 17.5 and 6.5 < y < 17.5
        inner = 8.8 < x < 15.2 and 8.8 < y < 15.2
        return outer and not inner
    if shape == "arch":
        deck = 5.5 < x < 18.5 and 9 < y < 11
        d = math.hypot(x - cx, y - 17.5)
        arch = 11 <= y < 18 and 4.8 < d < 6.8
        return deck or arch
    if shape == "house":
        roof = 5.5 < y <= 11 and abs(x - cx) < (y - 5.5) * 1.2
        walls = 7.5 < x < 16.5 and 11 < y < 18
        door = 10.8 < x < 13.2 and 14 < y < 18
        return roof or (walls and not door)
    if shape == "dot":
        return math.hypot(x - cx, y - cy) < 3.2
    raise ValueError(shape)


def draw(colour, shape):
    rows = []
    for py in range(SIZE):
        row = bytearray()
        for px in range(SIZE):
            r = g = b = a = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    d = math.hypot(x - 12, y - 12)
                    if d > 11.2:
                        continue
                    if d > 9.9:
                        sample = (255, 255, 255)  # the white rim
                    elif inside(shape, x, y):
                        sample = (255, 255, 255)
                    else:
                        sample = colour
                    r += sample[0]
                    g += sample[1]
                    b += sample[2]
                    a += 1
            n = SAMPLES * SAMPLES
            if a:
                row += bytes((round(r / a), round(g / a), round(b / a), round(255 * a / n)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def png(rows):
    raw = b"".join(b"\x00" + row for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources", "MapIcons")
    os.makedirs(folder, exist_ok=True)
    drawn = {kind: png(draw(colour, shape)) for kind, (colour, shape) in KINDS.items()}
    seen = set()
    for kind, codes in CODES.items():
        for code in codes.split():
            if code in seen:
                raise SystemExit("code listed twice: " + code)
            seen.add(code)
            with open(os.path.join(folder, code + ".png"), "wb") as out:
                out.write(drawn[kind])
    with open(os.path.join(folder, "other.png"), "wb") as out:
        out.write(drawn["other"])


if __name__ == "__main__":
    main()
