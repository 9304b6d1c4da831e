#!/usr/bin/env python3
"""Writes the demo's binary resources: the application icon, the bitmaps
and the animation clip.

    gen_assets.py OUTDIR [--preview]

Every picture uses the 16-colour standard palette. --preview also writes a
PNG of each picture (and a strip of the clip's frames) for looking at them.
Standard library only.
"""

import math
import os
import struct
import sys
import zlib

# The 16-colour standard palette, as (red, green, blue).
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GRAY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(8, 16)

# Letters of the pixel-art tables below; '.' is the picture's background.
LETTERS = {
    'k': BLACK, 'm': MAROON, 'g': GREEN, 'o': OLIVE, 'n': NAVY, 'p': PURPLE,
    't': TEAL, 's': SILVER, 'a': GRAY, 'r': RED, 'l': LIME, 'y': YELLOW,
    'b': BLUE, 'f': FUCHSIA, 'c': AQUA, 'w': WHITE,
}


class Canvas:
    """A picture of palette indices, row 0 at the top."""

    def __init__(self, width, height, fill):
        self.width = width
        self.height = height
        self.rows = [[fill] * width for _ in range(height)]

    def get(self, x, y):
        return self.rows[y][x]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.rows[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        """Fills x0..x1-1, y0..y1-1."""
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.put(x, y, colour)

    def frame(self, x0, y0, x1, y1, colour):
        for x in range(x0, x1):
            self.put(x, y0, colour)
            self.put(x, y1 - 1, colour)
        for y in range(y0, y1):
            self.put(x0, y, colour)
            self.put(x1 - 1, y, colour)

    def disc(self, cx, cy, r, colour):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.put(x, y, colour)

    def line(self, x0, y0, x1, y1, colour):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.put(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), colour)

    def sprite(self, x0, y0, art, mirror=False):
        """Draws pixel art; '.' leaves the canvas as it is."""
        for dy, text in enumerate(art):
            if mirror:
                text = text[::-1]
            for dx, ch in enumerate(text):
                if ch != '.':
                    self.put(x0 + dx, y0 + dy, LETTERS[ch])

    def recolour(self, mapping):
        for row in self.rows:
            for i, c in enumerate(row):
                row[i] = mapping.get(c, c)


# ---- DIB pieces ------------------------------------------------------------

def palette_bytes():
    return b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in PALETTE)


def info_header(width, height, bits, compression=0, size_image=0, colours=16):
    return struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, compression,
                       size_image, 0, 0, colours, 0)


def pack_4bpp(canvas):
    """Bottom-up rows, two pixels a byte (left one high), 4-byte aligned."""
    stride = ((canvas.width * 4 + 31) // 32) * 4
    out = bytearray()
    for y in range(canvas.height - 1, -1, -1):
        row = bytearray(stride)
        for x in range(canvas.width):
            c = canvas.get(x, y)
            row[x // 2] |= c << 4 if x % 2 == 0 else c
        out += row
    return bytes(out)


def pack_mask(mask, width, height):
    """1-bit AND mask from rows of booleans (True = transparent), bottom-up."""
    stride = ((width + 31) // 32) * 4
    out = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray(stride)
        for x in range(width):
            if mask[y][x]:
                row[x // 8] |= 0x80 >> (x % 8)
        out += row
    return bytes(out)


def bmp_file(canvas):
    bits = pack_4bpp(canvas)
    header = info_header(canvas.width, canvas.height, 4, size_image=len(bits)) + palette_bytes()
    offset = 14 + len(header)
    return struct.pack('<2sIHHI', b'BM', offset + len(bits), 0, 0, offset) + header + bits


def ico_file(images):
    """images: list of (canvas, mask rows). 4 bits a pixel each."""
    blobs = []
    for canvas, mask in images:
        xor = pack_4bpp(canvas)
        andm = pack_mask(mask, canvas.width, canvas.height)
        header = info_header(canvas.width, canvas.height * 2, 4, size_image=len(xor) + len(andm))
        blobs.append(header + palette_bytes() + xor + andm)
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for (canvas, _), blob in zip(images, blobs):
        out += struct.pack('<BBBBHHII', canvas.width % 256, canvas.height % 256, 16, 0, 1, 4,
                           len(blob), offset)
        offset += len(blob)
    return out + b''.join(blobs)


# ---- RLE8 and AVI ------------------------------------------------------------

def rle8_encode(canvas):
    """RLE8 of a whole picture: runs of 3 or more as encoded runs, other
    pixels in absolute mode (3 or more, word aligned) or as runs of one;
    end of line after each row, end of bitmap after the last."""
    out = bytearray()
    for y in range(canvas.height - 1, -1, -1):
        row = canvas.rows[y]
        x = 0
        n = len(row)
        while x < n:
            run = 1
            while x + run < n and run < 255 and row[x + run] == row[x]:
                run += 1
            if run >= 3:
                out += bytes((run, row[x]))
                x += run
                continue
            # Literal stretch up to the next run of three.
            end = x
            while end < n and end - x < 255:
                if end + 2 < n and row[end] == row[end + 1] == row[end + 2]:
                    break
                end += 1
            count = end - x
            if count >= 3:
                out += bytes((0, count)) + bytes(row[x:end])
                if count % 2:
                    out.append(0)
            else:
                for i in range(x, end):
                    out += bytes((1, row[i]))
            x = end
        out += b'\x00\x01' if y == 0 else b'\x00\x00'
    return bytes(out)


def chunk(fourcc, data):
    out = fourcc + struct.pack('<I', len(data)) + data
    return out + b'\x00' if len(data) % 2 else out


def riff_list(kind, fourcc, payload):
    return kind + struct.pack('<I', len(payload) + 4) + fourcc + payload


AVIF_HASINDEX = 0x10
AVIIF_KEYFRAME = 0x10
CLIP_US_PER_FRAME = 166666


def avi_file(frames):
    """One RLE8 video stream, every frame a key frame, with an idx1 index."""
    width, height = frames[0].width, frames[0].height
    samples = [rle8_encode(f) for f in frames]
    largest = max(len(s) for s in samples)

    avih = struct.pack('<IIIIIIIIII4I', CLIP_US_PER_FRAME,
                       largest * 1000000 // CLIP_US_PER_FRAME + 1, 0, AVIF_HASINDEX,
                       len(frames), 0, 1, largest, width, height, 0, 0, 0, 0)
    strh = struct.pack('<4s4sIHHIIIIIIIIhhhh', b'vids', b'mrle', 0, 0, 0, 0,
                       CLIP_US_PER_FRAME, 1000000, 0, len(frames), largest,
                       0xFFFFFFFF, 0, 0, 0, 0, 0)
    strf = info_header(width, height, 8, compression=1, size_image=largest) + palette_bytes()
    hdrl = riff_list(b'LIST', b'hdrl',
                     chunk(b'avih', avih) +
                     riff_list(b'LIST', b'strl', chunk(b'strh', strh) + chunk(b'strf', strf)))

    movi_data = b''
    index = b''
    for s in samples:
        # idx1 offsets count from the 'movi' type code.
        index += struct.pack('<4sIII', b'00dc', AVIIF_KEYFRAME, 4 + len(movi_data), len(s))
        movi_data += chunk(b'00dc', s)
    movi = riff_list(b'LIST', b'movi', movi_data)
    return riff_list(b'RIFF', b'AVI ', hdrl + movi + chunk(b'idx1', index))


# ---- PNG preview -------------------------------------------------------------

def png_file(canvas, scale=4, mask=None):
    raw = bytearray()
    for y in range(canvas.height):
        line = bytearray()
        for x in range(canvas.width):
            if mask is not None and mask[y][x]:
                rgb = (0xFF, 0x80, 0xC0)
            else:
                rgb = PALETTE[canvas.get(x, y)]
            line += bytes(rgb) * scale
        for _ in range(scale):
            raw += b'\x00' + line

    def png_chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data +
                struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF))
    ihdr = struct.pack('>IIBBBBB', canvas.width * scale, canvas.height * scale, 8, 2, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', ihdr) +
            png_chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + png_chunk(b'IEND', b''))


# ---- The pictures ------------------------------------------------------------

def app_icon(size):
    """A window with a pane of glass: navy title bar, bevelled silver frame,
    aqua glass darkening to teal at the bottom right, white sheen streaks;
    transparent outside the window."""
    c = Canvas(size, size, BLACK)
    mask = [[True] * size for _ in range(size)]
    big = size >= 32
    x0, y0, x1, y1 = (1, 2, size - 1, size - 1) if big else (0, 1, size, size - 1)
    bar = 7 if big else 4
    for y in range(y0, y1):
        for x in range(x0, x1):
            mask[y][x] = False
    # Frame: black outline, silver bevel lit from the top left.
    c.rect(x0, y0, x1, y1, SILVER)
    c.frame(x0, y0, x1, y1, BLACK)
    c.line(x0 + 1, y0 + 1, x1 - 2, y0 + 1, WHITE)
    c.line(x0 + 1, y0 + 1, x0 + 1, y1 - 2, WHITE)
    c.line(x0 + 1, y1 - 2, x1 - 2, y1 - 2, GRAY)
    c.line(x1 - 2, y0 + 1, x1 - 2, y1 - 2, GRAY)
    # Title bar with a caption line and a close box.
    c.rect(x0 + 2, y0 + 2, x1 - 2, y0 + bar, NAVY)
    if big:
        c.rect(x0 + 2, y0 + 2, x1 - 2, y0 + 3, BLUE)
        c.rect(x0 + 4, y0 + 4, x0 + 13, y0 + 5, WHITE)
        c.rect(x1 - 8, y0 + 3, x1 - 3, y0 + bar - 1, RED)
        c.frame(x1 - 8, y0 + 3, x1 - 3, y0 + bar - 1, MAROON)
    else:
        c.rect(x0 + 3, y0 + 3, x0 + 7, y0 + 4, WHITE)
        c.rect(x1 - 5, y0 + 2, x1 - 3, y0 + bar, RED)
    # The glass.
    gx0, gy0, gx1, gy1 = x0 + 2, y0 + bar + (1 if big else 0), x1 - 2, y1 - 2
    w, h = gx1 - gx0, gy1 - gy0
    for y in range(gy0, gy1):
        for x in range(gx0, gx1):
            d = (x - gx0) / w + (y - gy0) / h       # 0 top left .. 2 bottom right
            if d > 1.45 or (d > 1.2 and (x + y) % 2 == 0):
                colour = TEAL
            else:
                colour = AQUA
            s = (x - gx0) + (y - gy0)              # sheen: streaks along x + y
            if w * (0.30 if big else 0.5) <= s < w * (0.30 if big else 0.5) + (4 if big else 2) or \
               (big and w * 0.62 <= s < w * 0.62 + 2):
                colour = WHITE
            c.put(x, y, colour)
    if big:
        c.line(gx0, gy0, gx1 - 1, gy0, NAVY)
    return c, mask


def picture129():
    """48 x 48: a four-pane window of glass over a sunny landscape."""
    c = Canvas(48, 48, AQUA)
    # Sky: a white cloud, the sun.
    for cx, cy, r in ((9, 10, 3), (13, 8, 4), (17, 10, 3)):
        c.disc(cx, cy, r, WHITE)
    c.rect(7, 10, 20, 13, WHITE)
    c.disc(36, 11, 6, YELLOW)
    # Hills and a tree.
    for x in range(48):
        top = 30 + round(2.5 * math.sin(x / 6.0 + 0.5))
        for y in range(top, 48):
            c.put(x, y, GREEN)
        c.put(x, top, LIME)
    c.rect(10, 31, 12, 40, MAROON)
    c.disc(11, 28, 4, GREEN)
    c.disc(10, 27, 1.5, LIME)
    # Window: navy frame with a bevel, mullion and transom.
    c.frame(0, 0, 48, 48, NAVY)
    c.frame(1, 1, 47, 47, BLUE)
    c.frame(2, 2, 46, 46, NAVY)
    c.rect(22, 2, 26, 46, NAVY)
    c.rect(23, 2, 25, 46, BLUE)
    c.rect(2, 22, 46, 26, NAVY)
    c.rect(2, 23, 46, 25, BLUE)
    # Sheen across each pane.
    for ox, oy in ((3, 3), (26, 3), (3, 26), (26, 26)):
        for i in range(19):
            for d in (0, 1):
                x, y = ox + i, oy + 12 - i + d
                if oy <= y < oy + 19 and i < 12:
                    c.put(x, y, WHITE)
            x, y = ox + i, oy + 18 - i
            if 4 <= i < 17:
                c.put(x, y, WHITE)
    return c


def glass_pane(c, x0, y0, size):
    """A square window of aqua glass: navy frame, mullion and transom,
    white sheen streaks across each pane."""
    c.rect(x0, y0, x0 + size, y0 + size, AQUA)
    c.frame(x0, y0, x0 + size, y0 + size, NAVY)
    c.frame(x0 + 1, y0 + 1, x0 + size - 1, y0 + size - 1, BLUE)
    mid = x0 + size // 2
    c.rect(mid - 1, y0, mid + 1, y0 + size, NAVY)
    mid_y = y0 + size // 2
    c.rect(x0, mid_y - 1, x0 + size, mid_y + 1, NAVY)
    pane = size // 2 - 3
    for ox, oy in ((x0 + 2, y0 + 2), (mid + 1, y0 + 2), (x0 + 2, mid_y + 1), (mid + 1, mid_y + 1)):
        for i in range(pane // 2 + 1):
            c.put(ox + i, oy + pane // 2 - i, WHITE)
        for i in range(2, pane - 2):
            c.put(ox + i, oy + pane - 1 - i, WHITE)


def wizard_header():
    """49 x 49, the wizard's header bitmap: a glass window on white."""
    c = Canvas(49, 49, WHITE)
    glass_pane(c, 4, 4, 41)
    return c


def wizard_watermark():
    """164 x 314, the wizard's watermark: navy shading to blue from the top,
    with a column of glass windows."""
    c = Canvas(164, 314, NAVY)
    for y in range(314):
        # Ordered dither from navy (top) to blue (bottom).
        level = y / 313.0
        for x in range(164):
            if level > ((x * 7 + y * 13) % 16) / 16.0:
                c.put(x, y, BLUE)
    for x, y, size in ((30, 36, 64), (86, 120, 48), (40, 190, 40)):
        glass_pane(c, x, y, size)
    c.rect(0, 290, 164, 292, AQUA)
    return c


DOG = [
    "................................",
    "......................kk........",
    ".....................kmmk.......",
    "....................kmmmmkk.....",
    "....................kmkmmmmk....",
    "....................kmmmmmmmkk..",
    "..kk................kmmmmmmkkkk.",
    "...kmk.............kmmmmmmk.....",
    "....kmkkkkkkkkkkkkkmmmmmk.......",
    ".....kmmmmmmmmmmmmmmmmmmk.......",
    ".....kmmmmmmmmmmmmmmmmmmk.......",
    ".....kmmmkkkkkkkkkkkkmmmk.......",
    ".....kmmk.kmk.....kmk.kmmk......",
    ".....kmmk.kmk.....kmk.kmmk......",
    ".....kkkk.kkk.....kkk.kkkk......",
    "................................",
]

BIRD = [
    "................................",
    "..........kk....................",
    "..........kbk...................",
    "...........kbk..................",
    "...........kbbk.................",
    "............kbbk.......kkk......",
    "............kbbbk.....kbbbk.....",
    "..kkk........kbbbkkkkkbbkbbyy...",
    "...kbbk.....kbbbbbbbbbbbbbk.....",
    "....kbbbkkkkbbbbbbbbbbbbbk......",
    ".....kkbbbbbbbbbbbbbbbbbk.......",
    ".......kkbbbbbbbbbbbbkk.........",
    ".........kkkkkkkkkkkk...........",
    ".............y...y..............",
    "............yy..yy..............",
    "................................",
]

FISH = [
    "................................",
    "................................",
    "...............kkkk.............",
    "..............kttttk............",
    "..kk........kkttttttkk..........",
    "..ktk.....kkttttttttttkk........",
    "..kttk..kkttttttttttttttkk......",
    "...kttkkttttttttttttttkwktk.....",
    "...ktttttttttttttttttttkkttk....",
    "...kttkkttttttttttttttttttk.....",
    "..kttk..kkttttttttttttttkk......",
    "..ktk.....kkttttttttttkk........",
    "..kk........kkttttttkk..........",
    "..............kttttk............",
    "...............kkkk.............",
    "................................",
]


def tree_pictures():
    """Normal and selected images of dogs, birds and fish; white is masked."""
    out = []
    for art in (DOG, BIRD, FISH):
        normal = Canvas(32, 16, WHITE)
        normal.sprite(0, 0, art)
        selected = Canvas(32, 16, WHITE)
        selected.rect(0, 0, 32, 16, NAVY)
        selected.sprite(0, 0, art)
        selected.recolour({MAROON: YELLOW, BLUE: AQUA, TEAL: LIME, BLACK: WHITE})
        # Keep the highlight inside a rounded frame: corners masked.
        for x, y in ((0, 0), (31, 0), (0, 15), (31, 15)):
            selected.put(x, y, WHITE)
        out += [normal, selected]
    return out


CLIP_WIDTH, CLIP_HEIGHT, CLIP_FRAMES = 80, 50, 29
CLIP_BACKGROUND = AQUA

# The gull of the clip, seen from the front, in three wing positions.
FLYING_BIRD = [
    [  # wings up
        "kk...........kk",
        ".kk.........kk.",
        "..kk.......kk..",
        "...kk.....kk...",
        "....kk...kk....",
        ".....kkkkk.....",
        "......kyk......",
    ],
    [  # wings level
        "...............",
        "..kkk.....kkk..",
        ".kk..kk.kk..kk.",
        "kk....kkk....kk",
        "......kyk......",
        "...............",
        "...............",
    ],
    [  # wings down
        "...............",
        "...............",
        "......kkk......",
        "....kkkkkkk....",
        "..kk..kyk..kk..",
        ".kk.........kk.",
        "kk...........kk",
    ],
]


def clip_frames():
    """A bird flapping across under a sun, past a drifting cloud, over
    waves. The backdrop is CLIP_BACKGROUND everywhere, the bottom rows and
    so the first stored pixel included."""
    frames = []
    for f in range(CLIP_FRAMES):
        c = Canvas(CLIP_WIDTH, CLIP_HEIGHT, CLIP_BACKGROUND)
        # Sun with turning rays.
        c.disc(64, 11, 5.5, YELLOW)
        c.disc(62.5, 9.5, 1.5, WHITE)
        for k in range(8):
            a = (k + (f % 4) * 0.25) * math.pi / 4
            c.line(round(64 + 7.5 * math.cos(a)), round(11 + 7.5 * math.sin(a)),
                   round(64 + 10 * math.cos(a)), round(11 + 10 * math.sin(a)), OLIVE if k % 2 else YELLOW)
        # Cloud drifting left.
        cx = 30 - f * 0.5
        for dx, dy, r in ((0, 0, 3), (4, -2, 4), (8, 0, 3)):
            c.disc(cx + dx, 8 + dy, r, WHITE)
        c.rect(round(cx), 8, round(cx) + 9, 11, WHITE)
        for x in range(round(cx) - 2, round(cx) + 11):
            c.put(x, 11, SILVER)
        # Waves drifting right, white foam on the crests.
        for row, colour, phase in ((35, BLUE, 0.0), (39, NAVY, 1.7), (43, BLUE, 3.4)):
            for x in range(CLIP_WIDTH):
                wave = math.sin((x - 2 * f) / 4.0 + phase)
                y = row + round(1.5 * wave)
                c.put(x, y, colour)
                c.put(x, y + 1, colour)
                if wave < -0.85:
                    c.put(x, y - 1, WHITE)
        # The bird: across the frame, bobbing, flapping.
        bx = -14 + round(f * 93 / (CLIP_FRAMES - 1))
        by = 17 + round(3 * math.sin(f / 2.5))
        c.sprite(bx, by, FLYING_BIRD[(0, 1, 2, 1)[f % 4]])
        frames.append(c)
    return frames


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    outdir = argv[1]
    preview = '--preview' in argv[2:]
    os.makedirs(outdir, exist_ok=True)

    def write(name, data):
        path = os.path.join(outdir, name)
        tmp = path + '.tmp'
        with open(tmp, 'wb') as fh:
            fh.write(data)
        os.replace(tmp, path)

    icons = [app_icon(32), app_icon(16)]
    write('app.ico', ico_file(icons))
    pic = picture129()
    write('picture129.bmp', bmp_file(pic))
    trees = tree_pictures()
    for i, t in enumerate(trees):
        write('tree%d.bmp' % (139 + i), bmp_file(t))
    frames = clip_frames()
    write('clip130.avi', avi_file(frames))
    header = wizard_header()
    write('wizard145.bmp', bmp_file(header))
    watermark = wizard_watermark()
    write('wizard146.bmp', bmp_file(watermark))

    if preview:
        for i, (canvas, mask) in enumerate(icons):
            write('preview_icon%d.png' % i, png_file(canvas, 8, mask))
        write('preview_picture129.png', png_file(pic, 6))
        strip = Canvas(32 * 2 + 2, 16 * 3 + 2, SILVER)
        for i, t in enumerate(trees):
            for y in range(16):
                for x in range(32):
                    strip.put((i % 2) * 34 + x, (i // 2) * 17 + y, t.get(x, y))
        write('preview_tree.png', png_file(strip, 6))
        sheet = Canvas(CLIP_WIDTH * 6, CLIP_HEIGHT * 5, BLACK)
        for i, fr in enumerate(frames):
            for y in range(CLIP_HEIGHT):
                for x in range(CLIP_WIDTH):
                    sheet.put((i % 6) * CLIP_WIDTH + x, (i // 6) * CLIP_HEIGHT + y, fr.get(x, y))
        write('preview_clip.png', png_file(sheet, 2))
        write('preview_wizard145.png', png_file(header, 4))
        write('preview_wizard146.png', png_file(watermark, 2))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
