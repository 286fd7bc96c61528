#!/usr/bin/env python3
"""Draws every image of the Orbelune site into web/static/images/.

Run it from anywhere with Debian's Python and Pillow (package python3-pil):

    /usr/bin/python3 scripts/make-images.py

Everything is drawn here from code, the two pixel fonts included, and the
scattered stars come from fixed seeds, so a run always writes the same files.
The written images are committed; run this again only after changing a drawing.
"""

import math
import random
import sys
from pathlib import Path

from PIL import Image, ImageDraw

OUT = Path(__file__).resolve().parent.parent / "web" / "static" / "images"


def rgb(code):
    code = code.lstrip("#")
    return tuple(int(code[i : i + 2], 16) for i in (0, 2, 4))


def rgba(code, alpha=255):
    return rgb(code) + (alpha,)


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


# ---------------------------------------------------------------------------
# Pixel fonts. Rows top to bottom, '#' is ink. Glyphs are trimmed to their ink,
# so the fonts are proportional: an "I" is narrower than an "M".

FONT_5X7_ROWS = {
    "A": ".###. #...# #...# ##### #...# #...# #...#",
    "B": "####. #...# #...# ####. #...# #...# ####.",
    "C": ".###. #...# #.... #.... #.... #...# .###.",
    "D": "####. #...# #...# #...# #...# #...# ####.",
    "E": "##### #.... #.... ####. #.... #.... #####",
    "F": "##### #.... #.... ####. #.... #.... #....",
    "G": ".###. #...# #.... #.### #...# #...# .####",
    "H": "#...# #...# #...# ##### #...# #...# #...#",
    "I": ".###. ..#.. ..#.. ..#.. ..#.. ..#.. .###.",
    "J": "..### ...#. ...#. ...#. ...#. #..#. .##..",
    "K": "#...# #..#. #.#.. ##... #.#.. #..#. #...#",
    "L": "#.... #.... #.... #.... #.... #.... #####",
    "M": "#...# ##.## #.#.# #.#.# #...# #...# #...#",
    "N": "#...# #...# ##..# #.#.# #..## #...# #...#",
    "O": ".###. #...# #...# #...# #...# #...# .###.",
    "P": "####. #...# #...# ####. #.... #.... #....",
    "Q": ".###. #...# #...# #...# #.#.# #..#. .##.#",
    "R": "####. #...# #...# ####. #.#.. #..#. #...#",
    "S": ".#### #.... #.... .###. ....# ....# ####.",
    "T": "##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#..",
    "U": "#...# #...# #...# #...# #...# #...# .###.",
    "V": "#...# #...# #...# #...# #...# .#.#. ..#..",
    "W": "#...# #...# #...# #.#.# #.#.# #.#.# .#.#.",
    "X": "#...# #...# .#.#. ..#.. .#.#. #...# #...#",
    "Y": "#...# #...# .#.#. ..#.. ..#.. ..#.. ..#..",
    "Z": "##### ....# ...#. ..#.. .#... #.... #####",
    "0": ".###. #...# #..## #.#.# ##..# #...# .###.",
    "1": "..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###.",
    "2": ".###. #...# ....# ...#. ..#.. .#... #####",
    "3": "####. ....# ....# .###. ....# ....# ####.",
    "4": "...#. ..##. .#.#. #..#. ##### ...#. ...#.",
    "5": "##### #.... ####. ....# ....# #...# .###.",
    "6": "..##. .#... #.... ####. #...# #...# .###.",
    "7": "##### ....# ...#. ..#.. .#... .#... .#...",
    "8": ".###. #...# #...# .###. #...# #...# .###.",
    "9": ".###. #...# #...# .#### ....# ...#. .##..",
    "!": "# # # # # . #",
    "+": "..... ..#.. ..#.. ##### ..#.. ..#.. .....",
    "-": "... ... ... ### ... ... ...",
    ".": ". . . . . . #",
    "/": "....# ....# ...#. ..#.. .#... #.... #....",
    "'": "# # . . . . .",
    ":": ". . # . . # .",
    "?": ".###. #...# ....# ...#. ..#.. ..... ..#..",
    "@": ".###. #...# #.### #.#.# #.### #.... .####",
    "*": "..... #.#.# .###. ##### .###. #.#.# .....",
    "♥": "..... .#.#. ##### ##### .###. ..#.. .....",
    "♪": "..#.. ..##. ..#.# ..#.. .##.. ###.. .##..",
}

FONT_3X5_ROWS = {
    "A": ".#. #.# ### #.# #.#",
    "B": "##. #.# ##. #.# ##.",
    "C": ".## #.. #.. #.. .##",
    "D": "##. #.# #.# #.# ##.",
    "E": "### #.. ##. #.. ###",
    "F": "### #.. ##. #.. #..",
    "G": ".## #.. #.# #.# .##",
    "H": "#.# #.# ### #.# #.#",
    "I": "### .#. .#. .#. ###",
    "J": "..# ..# ..# #.# .#.",
    "K": "#.# #.# ##. #.# #.#",
    "L": "#.. #.. #.. #.. ###",
    "M": "#.# ### #.# #.# #.#",
    "N": "##. #.# #.# #.# #.#",
    "O": "### #.# #.# #.# ###",
    "P": "##. #.# ##. #.. #..",
    "Q": ".#. #.# #.# ##. .##",
    "R": "##. #.# ##. #.# #.#",
    "S": ".## #.. .#. ..# ##.",
    "T": "### .#. .#. .#. .#.",
    "U": "#.# #.# #.# #.# ###",
    "V": "#.# #.# #.# #.# .#.",
    "W": "#.# #.# #.# ### #.#",
    "X": "#.# #.# .#. #.# #.#",
    "Y": "#.# #.# .#. .#. .#.",
    "Z": "### ..# .#. #.. ###",
    "0": "### #.# #.# #.# ###",
    "1": ".#. ##. .#. .#. ###",
    "2": "##. ..# .#. #.. ###",
    "3": "##. ..# .#. ..# ##.",
    "4": "#.# #.# ### ..# ..#",
    "5": "### #.. ##. ..# ##.",
    "6": ".## #.. ### #.# ###",
    "7": "### ..# .#. .#. .#.",
    "8": "### #.# ### #.# ###",
    "9": "### #.# ### ..# ##.",
    "!": "# # # . #",
    "+": "... .#. ### .#. ...",
    "-": "... ... ### ... ...",
    ".": ". . . . #",
    "/": "..# ..# .#. #.. #..",
    "'": "# # . . .",
    ":": ". # . # .",
    "?": "##. ..# .#. ... .#.",
    "$": ".## ##. .#. .## ##.",
    "*": "#.# .#. #.# ... ...",
    "♥": "#.#.# ##### .###. ..#.. .....",
}


def build_font(rows, space):
    glyphs = {" ": [[False] * space for _ in range(len(rows["A"].split()))]}
    for char, text in rows.items():
        bits = [[c == "#" for c in row] for row in text.split()]
        used = [x for x in range(len(bits[0])) if any(row[x] for row in bits)]
        glyphs[char] = [row[used[0] : used[-1] + 1] for row in bits]
    return glyphs


FONT_5X7 = build_font(FONT_5X7_ROWS, 3)
FONT_3X5 = build_font(FONT_3X5_ROWS, 2)


def glyph(font, char):
    if char not in font:
        raise ValueError(f"the pixel font has no glyph for {char!r}")
    return font[char]


def text_width(text, font, scale=1):
    if not text:
        return 0
    return (sum(len(glyph(font, c)[0]) for c in text) + len(text) - 1) * scale


def text_height(font, scale=1):
    return len(font["A"]) * scale


def draw_text(img, x, y, text, font, color, scale=1, shadow=None, offset=1):
    """Draws text with its top-left at (x, y); color may be a list, one colour per glyph row."""
    draw = ImageDraw.Draw(img)
    rows = len(font["A"])
    colors = color if isinstance(color, list) else [color] * rows

    def ink(dx, dy, paint):
        cx = x + dx
        for char in text:
            bits = glyph(font, char)
            for gy, row in enumerate(bits):
                for gx, on in enumerate(row):
                    if on:
                        px, py = cx + gx * scale, y + dy + gy * scale
                        draw.rectangle([px, py, px + scale - 1, py + scale - 1], fill=paint(gy))
            cx += (len(bits[0]) + 1) * scale

    if shadow is not None:
        ink(offset * scale, offset * scale, lambda gy: shadow)
    ink(0, 0, lambda gy: colors[gy])


def draw_text_centered(img, cx, y, text, font, color, scale=1, shadow=None):
    draw_text(img, cx - text_width(text, font, scale) // 2, y, text, font, color, scale, shadow)


# ---------------------------------------------------------------------------
# Writers. GIFs get an exact palette built from the colours drawn, with index 0
# kept for transparency, so no colour is dithered or merged behind our back.


def save_gif(name, frames, duration=None):
    path = OUT / name
    path.parent.mkdir(parents=True, exist_ok=True)
    frames = [f.convert("RGBA") for f in frames]
    seen = {}
    transparent = False
    for frame in frames:
        for px in frame.getdata():
            if px[3] < 128:
                transparent = True
            else:
                seen.setdefault(px[:3], None)
    palette = ([None] if transparent else []) + list(seen)
    if len(palette) > 256:
        raise SystemExit(f"{name}: {len(palette)} colours, more than one GIF palette holds")
    index = {col: i for i, col in enumerate(palette) if col is not None}
    flat = []
    for col in palette:
        flat.extend(col if col is not None else (255, 0, 255))
    images = []
    for frame in frames:
        img = Image.new("P", frame.size)
        img.putpalette(flat)
        img.putdata([0 if px[3] < 128 else index[px[:3]] for px in frame.getdata()])
        images.append(img)
    options = {"optimize": False}
    if transparent:
        options["transparency"] = 0
    if len(images) > 1:
        options.update(
            save_all=True, append_images=images[1:], duration=duration, loop=0, disposal=2
        )
    images[0].save(path, **options)


def save_png(name, img):
    path = OUT / name
    path.parent.mkdir(parents=True, exist_ok=True)
    colors = img.getcolors(256)
    if colors is not None and img.mode == "RGB":
        img = img.quantize(colors=len(colors), method=Image.Quantize.MEDIANCUT, dither=0)
    elif img.mode == "RGBA":
        img = img.quantize(colors=64, method=Image.Quantize.FASTOCTREE, dither=0)
    img.save(path, optimize=True)


def save_webp(name, img):
    path = OUT / name
    path.parent.mkdir(parents=True, exist_ok=True)
    img.save(path, lossless=True, quality=100, method=6)


# ---------------------------------------------------------------------------
# Shared drawings.


def plot(img, x, y, color):
    w, h = img.size
    img.putpixel((x % w, y % h), color)


def scatter_stars(img, seed, dim, bright, crosses, sparkles, palette, avoid=None):
    """Scatters stars that wrap around the edges, so the result tiles seamlessly."""
    rng = random.Random(seed)
    w, h = img.size

    def spot():
        while True:
            x, y = rng.randrange(w), rng.randrange(h)
            if avoid is None or not avoid(x, y):
                return x, y

    for _ in range(dim):
        x, y = spot()
        plot(img, x, y, rng.choice(palette["dim"]))
    for _ in range(bright):
        x, y = spot()
        plot(img, x, y, rng.choice(palette["bright"]))
    for _ in range(crosses):
        x, y = spot()
        plot(img, x, y, palette["core"])
        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            plot(img, x + dx, y + dy, palette["arm"])
    for _ in range(sparkles):
        x, y = spot()
        plot(img, x, y, palette["core"])
        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            plot(img, x + dx, y + dy, palette["bright"][0])
            plot(img, x + 2 * dx, y + 2 * dy, palette["arm"])
        for dx, dy in ((1, 1), (-1, 1), (1, -1), (-1, -1)):
            plot(img, x + dx, y + dy, palette["dim"][-1])


MOON = {"base": rgb("#ffd86b"), "light": rgb("#fff3c4"), "shade": rgb("#e9a944"),
        "crater": rgb("#f0bd55")}
ORB = [rgb("#3b2f7a"), rgb("#6a5fd0"), rgb("#8fa8ff"), rgb("#c8e4ff"), rgb("#ffffff")]
RING = {"front": rgb("#ff9ad5"), "back": rgb("#b8609a")}


def draw_emblem(img, cx, cy, size):
    """The site's mark: a crescent moon holding a ringed orb, laid out on a 64-unit grid."""
    u = size / 64
    mx, my, mr = cx - 3 * u, cy - 1 * u, 19 * u
    bx, by, br = mx + 8.5 * u, my - 5.7 * u, 16 * u
    ox, oy, orr = cx + 8 * u, cy - 2 * u, 7 * u
    rx, ry = 11.5 * u, 3.2 * u
    edge = max(1.0, 1.6 * u)
    craters = [(-11, 4, 1.6), (-8, 11, 1.3), (-13, -4, 1.1), (-2, 14, 1.0)]
    light = (-0.55, -0.6, 0.58)
    x0, x1 = int(mx - mr - rx), int(ox + rx + 2)
    y0, y1 = int(my - mr - 1), int(my + mr + 2)
    for y in range(max(0, y0), min(img.height, y1)):
        for x in range(max(0, x0), min(img.width, x1)):
            px, py = x + 0.5, y + 0.5
            color = None
            d_moon = math.hypot(px - mx, py - my)
            d_bite = math.hypot(px - bx, py - by)
            if d_moon <= mr and d_bite > br:
                color = MOON["base"]
                for kx, ky, kr in craters:
                    if math.hypot(px - (mx + kx * u), py - (my + ky * u)) <= max(0.7, kr * u):
                        color = MOON["crater"]
                if d_bite < br + edge * 1.2:
                    color = MOON["shade"]
                elif d_moon > mr - edge and px < mx + mr * 0.2:
                    color = MOON["light"]
            ring = ((px - ox) / rx) ** 2 + ((py - oy) / ry) ** 2
            on_ring = abs(ring - 1) < 0.28 / max(1, size / 64) + 0.12
            d_orb = math.hypot(px - ox, py - oy)
            if on_ring and py < oy and d_orb > orr:
                color = RING["back"]
            if d_orb <= orr:
                nx, ny = (px - ox) / orr, (py - oy) / orr
                nz = math.sqrt(max(0.0, 1 - nx * nx - ny * ny))
                lit = nx * light[0] + ny * light[1] + nz * light[2]
                level = 0 if lit < 0.05 else 1 if lit < 0.45 else 2 if lit < 0.8 else 3
                if lit > 0.97:
                    level = 4
                color = ORB[level]
            if on_ring and py >= oy:
                color = RING["front"]
            if color is not None:
                img.putpixel((x, y), color)


def heart_mask(size, width=None, height=None):
    """Pixels of a heart about `size` pixels wide, from the classic implicit curve."""
    width = width or size + 2
    height = height or size + 2
    s = size / 2.3
    cx, cy = width / 2, height / 2 + 0.05 * size
    cells = set()
    for y in range(height):
        for x in range(width):
            hx = (x + 0.5 - cx) / s
            hy = -(y + 0.5 - cy) / s + 0.1
            if (hx * hx + hy * hy - 1) ** 3 - hx * hx * hy**3 <= 0:
                cells.add((x, y))
    return cells


def stamp_heart(img, left, top, size, fill, shade, shine):
    cells = heart_mask(size)
    for x, y in cells:
        color = fill
        if (x + 1, y + 1) not in cells:
            color = shade
        img.putpixel((left + x, top + y), color)
    xs = sorted(x for x, _ in cells)
    ys = sorted(y for _, y in cells)
    sx, sy = xs[0] + max(1, size // 6), ys[0] + max(1, size // 6)
    img.putpixel((left + sx, top + sy), shine)
    if size >= 10:
        img.putpixel((left + sx, top + sy + 1), shine)


# ---------------------------------------------------------------------------
# The site icon and the banner.


def make_icon():
    grid = Image.new("RGB", (64, 64), rgb("#362730"))
    for y in range(64):
        for x in range(64):
            d = math.hypot(x + 0.5 - 32, y + 0.5 - 32)
            if d < 22:
                grid.putpixel((x, y), rgb("#46303f"))
            elif d < 28:
                grid.putpixel((x, y), rgb("#3e2b38"))
    stars = {"dim": [rgb("#7a6488"), rgb("#9c86ad")], "bright": [rgb("#e9dcff"), rgb("#ffffff")],
             "core": rgb("#ffffff"), "arm": rgb("#b49ad0")}
    scatter_stars(grid, 64, dim=14, bright=8, crosses=5, sparkles=0, palette=stars,
                  avoid=lambda x, y: math.hypot(x - 32, y - 32) < 25 or min(x, y) < 2 or max(x, y) > 61)
    draw_emblem(grid, 32, 32, 64)
    save_png("icon.png", grid.resize((512, 512), Image.Resampling.NEAREST))
    save_png("icon-small.png", grid.resize((192, 192), Image.Resampling.NEAREST))


def bevel(img, light, dark, outer=rgb("#000000"), inset=False):
    draw = ImageDraw.Draw(img)
    w, h = img.size
    draw.rectangle([0, 0, w - 1, h - 1], outline=outer)
    top, bottom = (dark, light) if inset else (light, dark)
    draw.line([(1, h - 2), (1, 1), (w - 2, 1)], fill=top)
    draw.line([(2, h - 2), (w - 2, h - 2), (w - 2, 2)], fill=bottom)


def banded(img, top, bottom, bands):
    w, h = img.size
    draw = ImageDraw.Draw(img)
    for y in range(h):
        t = min(bands - 1, y * bands // h) / max(1, bands - 1)
        draw.line([(0, y), (w - 1, y)], fill=mix(top, bottom, t))


TITLE_ROWS = [rgb(c) for c in ("#fff4c0", "#ffe27e", "#ffcf5c", "#ffb45e", "#ff9572",
                                "#ff7ea0", "#f26cc4")]


def make_banner():
    img = Image.new("RGB", (468, 60))
    banded(img, rgb("#170a25"), rgb("#43234f"), 10)
    stars = {"dim": [rgb("#5e4a78"), rgb("#7d6a98")], "bright": [rgb("#d7c9f2"), rgb("#ffffff")],
             "core": rgb("#ffffff"), "arm": rgb("#9a86c0")}
    scatter_stars(img, 468, dim=90, bright=30, crosses=9, sparkles=3, palette=stars)
    draw_emblem(img, 34, 30, 58)
    title = "WELCOME TO ORBELUNE"
    left = 70 + (468 - 78 - text_width(title, FONT_5X7, 3)) // 2
    draw_text(img, left, 8, title, FONT_5X7, TITLE_ROWS, scale=3, shadow=rgb("#120818"))
    sub = "A 1990'S STYLE PWA! * BY CORVASH"
    sub_left = 70 + (468 - 78 - text_width(sub, FONT_3X5, 2)) // 2
    draw_text(img, sub_left, 38, sub, FONT_3X5, rgb("#cdb4ff"), scale=2, shadow=rgb("#120818"))
    bevel(img, rgb("#c9a7ff"), rgb("#5a3a6a"))
    save_webp("orbelune-banner.webp", img)


# ---------------------------------------------------------------------------
# Background tiles.


def make_background_star():
    img = Image.new("RGB", (128, 128), rgb("#140a1e"))
    stars = {"dim": [rgb("#34284a"), rgb("#4a3c64"), rgb("#65567f")],
             "bright": [rgb("#d8ccf0"), rgb("#ffffff")], "core": rgb("#ffffff"),
             "arm": rgb("#8e7db4")}
    scatter_stars(img, 1990, dim=70, bright=16, crosses=6, sparkles=2, palette=stars)
    save_gif("background_star.gif", [img])


def make_undertale_bg():
    img = Image.new("RGB", (96, 96), rgb("#000000"))
    stars = {"dim": [rgb("#303030"), rgb("#4c4c4c"), rgb("#6a6a6a")],
             "bright": [rgb("#e8e8e8"), rgb("#ffffff")], "core": rgb("#ffe066"),
             "arm": rgb("#8a7630")}
    scatter_stars(img, 201, dim=34, bright=9, crosses=3, sparkles=1, palette=stars)
    save_gif("undertale/undertale-bg.gif", [img])


# ---------------------------------------------------------------------------
# Small animations.


def make_email():
    paper, ink = rgb("#f6f1ff"), rgb("#33245a")
    back, flap_open = rgb("#b9a8e6"), rgb("#d9ccff")
    letter, heart = rgb("#fff8e6"), rgb("#ff4f9a")
    # (flap state, letter top) per frame: the flap lifts, a love letter peeks out and sinks back.
    script = [("closed", None), ("closed", None), ("half", None), ("open", 11), ("open", 8),
              ("open", 5), ("open", 5), ("open", 8), ("open", 11), ("half", None)]
    text_colors = [rgb("#ff7ac8"), rgb("#ffe066")]
    frames = []
    for i, (flap, top) in enumerate(script):
        img = Image.new("RGBA", (60, 40), (0, 0, 0, 0))
        d = ImageDraw.Draw(img)
        left, right, y0, y1 = 14, 45, 10, 28
        if flap == "open":
            d.polygon([(left, y0), (29.5, 1), (right, y0)], fill=flap_open, outline=ink)
            d.rectangle([left, y0, right, y1], fill=back, outline=ink)
            d.rectangle([19, top, 40, 26], fill=letter, outline=ink)
            for ly in range(top + 2, 17, 2):
                d.line([(22, ly), (37, ly)], fill=rgb("#b8a9d9"))
            cells = heart_mask(5)
            for hx, hy in cells:
                img.putpixel((27 + hx, top + 2 + hy), heart)
            d.polygon([(left, 16), (29.5, 23), (right, 16), (right, y1), (left, y1)],
                      fill=paper, outline=ink)
        else:
            d.rectangle([left, y0, right, y1], fill=paper, outline=ink)
            d.line([(left, y1), (26, 19)], fill=rgb("#b8a9d9"))
            d.line([(right, y1), (33, 19)], fill=rgb("#b8a9d9"))
            depth = 20 if flap == "closed" else 14
            d.polygon([(left, y0), (29.5, depth), (right, y0)], fill=rgb("#ebe3ff"), outline=ink)
        draw_text_centered(img, 30, 32, "E-MAIL ME!", FONT_3X5, text_colors[(i // 2) % 2],
                           shadow=rgb("#33245a"))
        frames.append(img)
    save_gif("email3.gif", frames, duration=[400, 200] + [140] * 8)


def make_construction():
    yellow, black = rgb("#ffcc00"), rgb("#1a1a1a")
    frames = []
    for i in range(4):
        img = Image.new("RGB", (100, 40), yellow)
        for y in list(range(0, 6)) + list(range(34, 40)):
            for x in range(100):
                if ((x + y + i * 2) // 4) % 2 == 0:
                    img.putpixel((x, y), black)
        d = ImageDraw.Draw(img)
        d.line([(0, 6), (99, 6)], fill=black)
        d.line([(0, 33), (99, 33)], fill=black)
        draw_text_centered(img, 50, 11, "UNDER", FONT_5X7, black)
        draw_text_centered(img, 50, 22, "CONSTRUCTION", FONT_5X7, black)
        lamp_on, lamp_off = rgb("#ff3b1f"), rgb("#8c3a10")
        for n, lx in enumerate((5, 91)):
            lit = (i // 2 + n) % 2 == 0
            d.ellipse([lx, 16, lx + 4, 20], fill=lamp_on if lit else lamp_off, outline=black)
            if lit:
                img.putpixel((lx + 1, 17), rgb("#ffd9a0"))
        frames.append(img)
    save_gif("construction.gif", frames, duration=120)


def burst(img, cx, cy, rx, ry, points, fill, outline):
    pts = []
    for k in range(points * 2):
        a = math.pi * k / points
        r = 1.0 if k % 2 == 0 else 0.78
        pts.append((cx + rx * r * math.cos(a), cy + ry * r * math.sin(a)))
    ImageDraw.Draw(img).polygon(pts, fill=fill, outline=outline)


def make_new():
    red, yellow, white = rgb("#e8141c"), rgb("#ffe066"), rgb("#ffffff")
    looks = [(red, yellow), (yellow, red), (red, white)]
    frames = []
    for bg, fg in looks:
        img = Image.new("RGBA", (40, 20), (0, 0, 0, 0))
        burst(img, 19.5, 9.5, 19.4, 9.4, 14, bg, rgb("#5a0a0a"))
        draw_text_centered(img, 20, 6, "NEW!", FONT_5X7, fg, shadow=rgb("#5a0a0a"))
        frames.append(img)
    save_gif("new.gif", frames, duration=[450, 450, 250])


def land(lat, lon):
    """A made-up world: smooth bumps, periodic in longitude so the spin loops."""
    v = (math.sin(2 * lon + 0.6) * math.cos(1.6 * lat)
         + 0.7 * math.sin(3 * lon - 1.1 + 2.2 * lat)
         + 0.45 * math.cos(5 * lon + 3.0 * lat + 0.4))
    return v > 0.4


def make_globe():
    size, r = 32, 14.5
    c = (size - 1) / 2 + 0.5
    ocean = [rgb("#0c2a66"), rgb("#1849a8"), rgb("#2f73d8"), rgb("#7fb8ff")]
    ground = [rgb("#1d5a1f"), rgb("#2e8b2c"), rgb("#55b83f"), rgb("#a8e07a")]
    ice = [rgb("#9fb2c8"), rgb("#d2dcea"), rgb("#f2f6ff"), rgb("#ffffff")]
    rim = rgb("#06122e")
    light = (-0.5, -0.55, 0.67)
    frames = []
    steps = 16
    for f in range(steps):
        img = Image.new("RGBA", (size, size), (0, 0, 0, 0))
        spin = 2 * math.pi * f / steps
        for y in range(size):
            for x in range(size):
                nx, ny = (x + 0.5 - c) / r, (y + 0.5 - c) / r
                rr = nx * nx + ny * ny
                if rr > 1:
                    continue
                nz = math.sqrt(1 - rr)
                lat = math.asin(-ny)
                lon = math.atan2(nx, nz) + spin
                lit = nx * light[0] + ny * light[1] + nz * light[2]
                level = 0 if lit < 0.15 else 1 if lit < 0.55 else 2 if lit < 0.9 else 3
                kind = ice if abs(lat) > 1.12 else ground if land(lat, lon) else ocean
                color = kind[level]
                if rr > 0.86:
                    color = rim if rr > 0.93 else kind[0]
                img.putpixel((x, y), color)
        frames.append(img)
    save_gif("globe.gif", frames, duration=90)


def make_hot():
    layers = [(1.0, rgb("#d81e10")), (0.72, rgb("#ff7a00")), (0.45, rgb("#ffd23a")),
              (0.2, rgb("#fff6c8"))]
    frames = []
    for f in range(6):
        img = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
        t = 2 * math.pi * f / 6
        for y in range(26):
            v = (24.5 - y) / 22  # 0 at the base, 1 at the tip
            if v < 0 or v > 1:
                continue
            sway = 2.2 * v * math.sin(5 * v - t) + 0.6 * math.sin(3 * t + 9 * v) * v
            half = 10 * (1 - v) ** 0.75 * min(1.0, 0.45 + 3 * v)
            for x in range(32):
                dx = abs(x + 0.5 - (16 + sway))
                for scale, color in reversed(layers):
                    inner_v = (v + 0.12 * (1 - scale)) / scale
                    if dx <= half * scale and inner_v <= 1.02:
                        img.putpixel((x, y), color)
                        break
        draw_text_centered(img, 16, 26, "HOT", FONT_3X5, rgb("#ffe066"), shadow=rgb("#7a0a00"))
        frames.append(img)
    save_gif("hot1.gif", frames, duration=100)


# ---------------------------------------------------------------------------
# The gnu: drawn large with plain shapes, then shrunk so its edges come out smooth.

GNU_S = 4


def spline(points, steps=12):
    """Catmull-Rom through the points, ends repeated."""
    pts = [points[0]] + points + [points[-1]]
    out = []
    for i in range(1, len(pts) - 2):
        p0, p1, p2, p3 = pts[i - 1], pts[i], pts[i + 1], pts[i + 2]
        for k in range(steps):
            t = k / steps
            out.append(tuple(
                0.5 * (2 * p1[j] + (-p0[j] + p2[j]) * t + (2 * p0[j] - 5 * p1[j] + 4 * p2[j] - p3[j]) * t * t
                       + (-p0[j] + 3 * p1[j] - 3 * p2[j] + p3[j]) * t ** 3)
                for j in range(2)))
    out.append(points[-1])
    return out


def sc(points):
    return [(x * GNU_S, y * GNU_S) for x, y in points]


def ellipse_box(cx, cy, rx, ry, grow=0.0):
    return [(cx - rx - grow) * GNU_S, (cy - ry - grow) * GNU_S,
            (cx + rx + grow) * GNU_S, (cy + ry + grow) * GNU_S]


def rotated_ellipse(cx, cy, rx, ry, angle, grow=0.0):
    a = math.radians(angle)
    pts = []
    for k in range(48):
        t = 2 * math.pi * k / 48
        x, y = (rx + grow) * math.cos(t), (ry + grow) * math.sin(t)
        pts.append((cx + x * math.cos(a) - y * math.sin(a), cy + x * math.sin(a) + y * math.cos(a)))
    return sc(pts)


def make_gnu():
    w, h = 129, 122
    img = Image.new("RGBA", (w * GNU_S, h * GNU_S), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    line = rgba("#2a1c12")
    horn, horn_dark = rgba("#e3d8bf"), rgba("#b4a583")
    fur, fur_dark, fur_light = rgba("#7b5a3a"), rgba("#4e3522"), rgba("#a6815a")
    mane = rgba("#3a281a")
    o = 1.3  # outline thickness, in final pixels

    def stroke(path, r0, r1, fill, grow):
        for i, (x, y) in enumerate(path):
            r = r0 + (r1 - r0) * i / (len(path) - 1) + grow
            d.ellipse(ellipse_box(x, y, r, r), fill=fill)

    left_horn = spline([(52, 32), (38, 33), (25, 30), (17, 21), (15, 11), (20, 3)])
    right_horn = [(w - 1 - x, y) for x, y in left_horn]
    for path in (left_horn, right_horn):
        stroke(path, 6.0, 1.4, line, o)
    for path in (left_horn, right_horn):
        stroke(path, 6.0, 1.4, horn, 0)
        for x, y in path[8:40:8]:
            d.ellipse(ellipse_box(x, y + 1.5, 1.2, 0.7), fill=horn_dark)

    for side in (-1, 1):
        cx = 64 + side * 33
        d.polygon(rotated_ellipse(cx, 45, 13, 5.5, side * 24, o), fill=line)
        d.polygon(rotated_ellipse(cx, 45, 13, 5.5, side * 24), fill=fur)
        d.polygon(rotated_ellipse(cx + side * 1.5, 45.5, 8.5, 2.6, side * 24), fill=rgba("#c99a86"))

    beard = [(47, 104), (81, 104), (80, 112), (76, 121), (72, 114), (68, 121), (64, 114),
             (60, 121), (56, 114), (52, 121), (48, 112)]
    d.line(sc(beard + beard[:1]), fill=line, width=int(2 * o * GNU_S), joint="curve")
    d.polygon(sc(beard), fill=mane)

    face = [(41, 40), (87, 40), (83, 70), (79, 96), (49, 96), (45, 70)]
    d.ellipse(ellipse_box(64, 40, 25, 15, o), fill=line)
    d.line(sc(face + face[:1]), fill=line, width=int(2 * o * GNU_S), joint="curve")
    d.ellipse(ellipse_box(64, 103, 19, 13, o), fill=line)
    d.ellipse(ellipse_box(64, 40, 25, 15), fill=fur)
    d.polygon(sc(face), fill=fur)
    d.ellipse(ellipse_box(64, 103, 19, 13), fill=fur)

    d.polygon(sc([(58, 34), (70, 34), (69, 62), (67, 92), (61, 92), (59, 62)]), fill=fur_dark)
    d.ellipse(ellipse_box(64, 105, 15.5, 10), fill=fur_light)
    for side in (-1, 1):
        d.ellipse(ellipse_box(64 + side * 7.5, 103, 3.4, 2.6), fill=line)
    d.arc(ellipse_box(64, 107, 7, 5), 30, 150, fill=line, width=GNU_S)

    forelock = [(46, 27), (82, 27), (79, 40), (74, 34), (71, 45), (67, 36), (64, 47), (61, 36),
                (57, 45), (54, 34), (49, 40)]
    d.polygon(sc(forelock), fill=mane)

    for side in (-1, 1):
        ex = 64 + side * 16
        d.polygon(rotated_ellipse(ex, 58, 4.4, 3.0, side * 18, 0.8), fill=line)
        d.polygon(rotated_ellipse(ex, 58, 4.4, 3.0, side * 18), fill=rgba("#1b120b"))
        d.ellipse(ellipse_box(ex - 1.3, 56.8, 1.1, 1.1), fill=rgba("#ffffff"))
        d.line(sc([(ex - side * 5, 52.5), (ex + side * 3, 51.5)]), fill=line, width=GNU_S)

    small = img.resize((w, h), Image.Resampling.LANCZOS)
    save_png("gnu-head-sm.png", small)


# ---------------------------------------------------------------------------
# 88x31 buttons.


def button(top, bottom, light, dark):
    img = Image.new("RGB", (88, 31))
    banded(img, rgb(top), rgb(bottom), 6)
    bevel(img, rgb(light), rgb(dark))
    return img


def two_lines(img, cx, first, first_font, first_color, second, second_font, second_color,
              second_scale=1, shadow=None, gap=3):
    h1 = text_height(first_font)
    h2 = text_height(second_font, second_scale)
    y = (31 - (h1 + gap + h2)) // 2
    draw_text_centered(img, cx, y, first, first_font, first_color, shadow=shadow)
    draw_text_centered(img, cx, y + h1 + gap, second, second_font, second_color, second_scale,
                       shadow=shadow)


def make_buttons():
    dark_text = rgb("#120818")

    frames = []
    for twinkle in (0, 1):
        img = button("#2a1636", "#4e2c5e", "#c9a7ff", "#1a0b22")
        draw_emblem(img, 16, 16, 27)
        for n, (x, y) in enumerate(((5, 5), (27, 25), (82, 4), (30, 5), (84, 25))):
            img.putpixel((x, y), rgb("#ffffff") if (n + twinkle) % 2 else rgb("#6f5f8f"))
        two_lines(img, 57, "ORBELUNE", FONT_5X7, TITLE_ROWS, "HOME PAGE", FONT_3X5,
                  rgb("#ff9ad5"), shadow=dark_text)
        frames.append(img)
    save_gif("buttons/orbelune.gif", frames, duration=600)

    img = button("#0b3d91", "#1e6fd0", "#9cc8ff", "#061c44")
    two_lines(img, 44, "MADE WITH", FONT_3X5, rgb("#ffffff"), "C++", FONT_5X7, rgb("#ffffff"),
              second_scale=2, shadow=rgb("#061c44"))
    save_gif("buttons/made-with-cpp.gif", [img])

    frames = []
    for color in (rgb("#ffe066"), rgb("#ff3b5c")):
        img = button("#050505", "#1c1c2c", "#7a7a9a", "#000000")
        two_lines(img, 44, "WEBASSEMBLY", FONT_5X7, rgb("#5cf0ff"), "NOW!", FONT_5X7, color,
                  second_scale=2, shadow=rgb("#2a2a4a"))
        frames.append(img)
    save_gif("buttons/webassembly-now.gif", frames, duration=500)

    img = button("#d4d0c8", "#b8b4ac", "#ffffff", "#6e6a64")
    two_lines(img, 44, "BEST VIEWED WITH", FONT_3X5, rgb("#000000"), "ANY BROWSER", FONT_5X7,
              rgb("#00007a"), gap=4)
    ImageDraw.Draw(img).line([(12, 26), (75, 26)], fill=rgb("#00007a"))
    save_gif("buttons/any-browser.gif", [img])

    frames = []
    for cursor in (True, False):
        img = button("#000000", "#202020", "#8a8a8a", "#000000")
        d = ImageDraw.Draw(img)
        d.rectangle([4, 7, 24, 23], fill=rgb("#101810"), outline=rgb("#9a9a9a"))
        draw_text(img, 7, 10, "$", FONT_3X5, rgb("#39ff14"))
        if cursor:
            d.rectangle([12, 14, 14, 15], fill=rgb("#39ff14"))
        two_lines(img, 56, "POWERED BY", FONT_3X5, rgb("#d0d0d0"), "GNU/LINUX", FONT_5X7,
                  rgb("#ffd86b"))
        frames.append(img)
    save_gif("buttons/gnu-linux.gif", frames, duration=500)

    img = button("#ffffff", "#dcdcdc", "#ffffff", "#7a7a7a")
    d = ImageDraw.Draw(img)
    d.ellipse([4, 5, 24, 25], fill=rgb("#1f9d3a"), outline=rgb("#0b4d1a"))
    d.line([(9, 15), (13, 19), (20, 10)], fill=rgb("#ffffff"), width=3)
    two_lines(img, 56, "VALID", FONT_3X5, rgb("#1f9d3a"), "HTML", FONT_5X7, rgb("#1a3fb5"),
              second_scale=2)
    save_gif("buttons/valid-html.gif", [img])

    frames = []
    for fill in (rgb("#ff1a1a"), rgb("#b30d12")):
        img = button("#000000", "#000000", "#ffffff", "#5a5a5a")
        stamp_heart(img, 4, 7, 15, fill, mix(fill, (0, 0, 0), 0.4), rgb("#ffffff"))
        two_lines(img, 55, "UNDERTALE", FONT_5X7, rgb("#ffffff"), "* FAN *", FONT_3X5,
                  rgb("#ffe066"))
        frames.append(img)
    save_gif("buttons/undertale-fan.gif", frames, duration=[700, 300])

    frames = []
    for beat in (0, 1):
        img = button("#ffb3df", "#e06bb2", "#ffe3f3", "#7a2357")
        heart = rgb("#e8141c") if beat == 0 else rgb("#ffffff")
        two_lines(img, 44, "HAND CODED", FONT_5X7, rgb("#3a0f2a"), "WITH LOVE", FONT_3X5,
                  rgb("#3a0f2a"))
        # The heart beats on its own, right of the second line.
        y = (31 - (text_height(FONT_5X7) + 3 + text_height(FONT_3X5))) // 2 + 10
        draw_text(img, 44 + text_width("WITH LOVE", FONT_3X5) // 2 + 3, y, "♥", FONT_3X5, heart)
        frames.append(img)
    save_gif("buttons/hand-coded.gif", frames, duration=[700, 300])

    frames = []
    for hop in (0, 1):
        img = button("#2cc7bf", "#0f7d86", "#b6fff8", "#06454a")
        two_lines(img, 44, "I ♥ J-MUSIC", FONT_5X7, rgb("#ffffff"), "AND VOCALOID", FONT_3X5,
                  rgb("#072f33"), shadow=None)
        draw_text(img, 4, 12 - hop, "♪", FONT_5X7, rgb("#ff5fb0"))
        draw_text(img, 79, 11 + hop, "♪", FONT_5X7, rgb("#ff5fb0"))
        frames.append(img)
    save_gif("buttons/j-music.gif", frames, duration=400)


# ---------------------------------------------------------------------------
# The Undertale page's decorations.


def make_undertale_bits():
    frames = []
    for size in (12, 14, 12):
        img = Image.new("RGBA", (16, 16), (0, 0, 0, 0))
        off = (16 - (size + 2)) // 2
        stamp_heart(img, off, off, size, rgb("#ff1a1a"), rgb("#a50d14"), rgb("#ffffff"))
        frames.append(img)
    save_gif("undertale/soul.gif", frames, duration=[900, 140, 140])

    shapes = [
        [(0, 0)],
        [(0, 0), (1, 0), (-1, 0), (0, 1), (0, -1)],
        [(0, 0)] + [(s * k, 0) for s in (1, -1) for k in (1, 2, 3)]
        + [(0, s * k) for s in (1, -1) for k in (1, 2, 3)] + [(1, 1), (-1, 1), (1, -1), (-1, -1)],
        [(0, 0), (1, 0), (-1, 0), (0, 1), (0, -1), (2, 0), (-2, 0), (0, 2), (0, -2)],
    ]
    frames = []
    for cells in shapes:
        img = Image.new("RGBA", (11, 11), (0, 0, 0, 0))
        for x, y in cells:
            far = abs(x) + abs(y)
            color = rgb("#ffffff") if far == 0 else rgb("#ffe066") if far < 3 else rgb("#c79a1a")
            img.putpixel((5 + x, 5 + y), color)
        frames.append(img)
    save_gif("undertale/sparkle.gif", frames, duration=[300, 120, 260, 120])

    img = Image.new("RGBA", (16, 9), (0, 0, 0, 0))
    stamp_heart(img, 4, 0, 7, rgb("#ff1a1a"), rgb("#a50d14"), rgb("#ff8a8a"))
    save_gif("undertale/heart-divider.gif", [img])


def main():
    if sys.version_info < (3, 8):
        raise SystemExit("make-images.py needs Python 3.8 or newer")
    make_icon()
    make_banner()
    make_background_star()
    make_undertale_bg()
    make_email()
    make_construction()
    make_new()
    make_globe()
    make_hot()
    make_gnu()
    make_buttons()
    make_undertale_bits()
    for path in sorted(OUT.rglob("*")):
        if path.is_file():
            with Image.open(path) as img:
                frames = getattr(img, "n_frames", 1)
                print(f"{path.relative_to(OUT)}: {img.width}x{img.height}, {frames} frame(s), "
                      f"{path.stat().st_size} bytes")


if __name__ == "__main__":
    main()
