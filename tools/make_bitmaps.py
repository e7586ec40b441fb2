#!/usr/bin/python3
"""Draws Ombi's button pictures, background picture and program icon into res/.

Run by hand after changing a picture; the files it writes are committed:
    apt-get install python3-pil python3-numpy fonts-noto-cjk
    /usr/bin/python3 tools/make_bitmaps.py [RES_DIR]

Bitmaps are 8 bits per pixel with a palette, uncompressed. Everything is drawn at several
times the final size and averaged down, so edges are smooth.
"""

import math
import os
import random
import struct
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

FONT_FILE = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"
# Faces inside the collection, by the script of the caption.
FONT_FACE = {"en": "Noto Sans CJK SC", "zh-TW": "Noto Sans CJK TC", "zh-CN": "Noto Sans CJK SC"}

SCALE = 6  # drawing resolution per final pixel

# The strip under the buttons: one flat colour, shared by the background picture and every
# button picture so that the buttons sit on it without a seam.
PANEL = (14, 34, 68)
PANEL_TOP = 100  # first row of the strip in the background picture

BUTTON_HEIGHT = 94
FACE_CENTER_Y = 36.0
FACE_RADIUS = 30.0
BEZEL = 2.6

CAPTIONS = {
    "en": {"pclock": "PC Lock", "format": "Format", "login": "Login"},
    "zh-TW": {"pclock": "電腦鎖", "format": "格式化", "login": "密碼登入"},
    "zh-CN": {"pclock": "电脑锁", "format": "格式化", "login": "密码登录"},
}

# Base, light and dark tone of each button.
RED = ((206, 32, 38), (255, 128, 112), (104, 8, 14))
BLUE = ((28, 112, 214), (126, 196, 255), (8, 42, 112))
ORANGE = ((242, 128, 18), (255, 206, 112), (150, 62, 4))

STATES = ("normal", "selected", "focus", "disabled")


# ---------------------------------------------------------------------------------------
# Drawing on a supersampled canvas


class Canvas:
    """RGBA in floats at SCALE times the final size; coordinates are in final pixels."""

    def __init__(self, width, height, scale=SCALE, background=None):
        self.width, self.height, self.scale = width, height, scale
        self.w, self.h = width * scale, height * scale
        self.rgb = np.zeros((self.h, self.w, 3))
        self.alpha = np.zeros((self.h, self.w))
        if background is not None:
            self.rgb[:] = np.array(background, dtype=float) / 255.0
            self.alpha[:] = 1.0
        ys, xs = np.mgrid[0 : self.h, 0 : self.w]
        self.x = (xs + 0.5) / scale
        self.y = (ys + 0.5) / scale

    def mask(self):
        return Image.new("L", (self.w, self.h), 0)

    def draw(self, image):
        return ImageDraw.Draw(image)

    def s(self, value):
        return value * self.scale

    def over(self, color, alpha):
        """Paints `color` (an RGB triple or an HxWx3 array, 0..255) with coverage `alpha`."""
        if isinstance(alpha, Image.Image):
            alpha = np.asarray(alpha, dtype=float) / 255.0
        color = np.asarray(color, dtype=float) / 255.0
        if color.ndim == 1:
            color = np.broadcast_to(color, self.rgb.shape)
        a = np.clip(alpha, 0.0, 1.0)[..., None]
        out_alpha = a[..., 0] + self.alpha * (1.0 - a[..., 0])
        premultiplied = color * a + self.rgb * self.alpha[..., None] * (1.0 - a)
        safe = np.where(out_alpha > 0, out_alpha, 1.0)[..., None]
        self.rgb = premultiplied / safe
        self.alpha = out_alpha

    def image(self):
        """The canvas averaged down to its final size, as an RGBA image."""
        s = self.scale
        premultiplied = self.rgb * self.alpha[..., None]
        rgb = premultiplied.reshape(self.height, s, self.width, s, 3).mean(axis=(1, 3))
        alpha = self.alpha.reshape(self.height, s, self.width, s).mean(axis=(1, 3))
        safe = np.where(alpha > 0, alpha, 1.0)[..., None]
        rgb = rgb / safe
        out = np.dstack([rgb, alpha[..., None]]) * 255.0
        return Image.fromarray(np.clip(out + 0.5, 0, 255).astype(np.uint8), "RGBA")


def ellipse_mask(canvas, cx, cy, rx, ry):
    m = canvas.mask()
    canvas.draw(m).ellipse(
        [canvas.s(cx - rx), canvas.s(cy - ry), canvas.s(cx + rx), canvas.s(cy + ry)], fill=255
    )
    return m


def circle_mask(canvas, cx, cy, r):
    return ellipse_mask(canvas, cx, cy, r, r)


def as_array(mask):
    return np.asarray(mask, dtype=float) / 255.0


def blur(canvas, mask, radius):
    return mask.filter(ImageFilter.GaussianBlur(canvas.s(radius)))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def gradient(stops, t):
    """Colour array for the values `t` (0..1) along a list of (position, colour) stops."""
    t = np.clip(t, 0.0, 1.0)
    out = np.zeros(t.shape + (3,))
    positions = [p for p, _ in stops]
    for channel in range(3):
        out[..., channel] = np.interp(t, positions, [c[channel] for _, c in stops])
    return out


def font(lang, size):
    for index in range(8):
        face = ImageFont.truetype(FONT_FILE, size, index=index)
        if face.getname()[0] == FONT_FACE[lang]:
            return face
    raise SystemExit("font face %s not found in %s" % (FONT_FACE[lang], FONT_FILE))


def text_mask(canvas, text, face, cx, cy, spacing=0.0):
    """The text centred on (cx, cy), letters `spacing` final pixels apart beyond the font's."""
    m = canvas.mask()
    d = canvas.draw(m)
    widths = [d.textlength(ch, font=face) for ch in text]
    total = sum(widths) + canvas.s(spacing) * (len(text) - 1)
    top, bottom = d.textbbox((0, 0), text, font=face)[1::2]
    x = canvas.s(cx) - total / 2.0
    y = canvas.s(cy) - (top + bottom) / 2.0
    for ch, w in zip(text, widths):
        d.text((x, y), ch, font=face, fill=255)
        x += w + canvas.s(spacing)
    return m


# ---------------------------------------------------------------------------------------
# Glyphs, drawn white on a mask; `u` is the face radius in final pixels


def glyph_padlock(canvas, cx, cy, u, closed, body, shackle_mask, keyhole):
    d_body = canvas.draw(body)
    d_shackle = canvas.draw(shackle_mask)
    d_key = canvas.draw(keyhole)
    s = canvas.s
    left, right = cx - 0.40 * u, cx + 0.40 * u
    top, bottom = cy - 0.02 * u, cy + 0.50 * u
    d_body.rounded_rectangle([s(left), s(top), s(right), s(bottom)], radius=s(0.10 * u), fill=255)

    thickness = 0.13 * u
    leg = 0.235 * u  # centre line of each leg from the middle
    lift = 0.0 if closed else 0.20 * u
    arc_cy = cy - 0.24 * u - lift
    outer = leg + thickness / 2
    inner = leg - thickness / 2
    ring = Image.new("L", shackle_mask.size, 0)
    d_ring = canvas.draw(ring)
    d_ring.ellipse([s(cx - outer), s(arc_cy - outer), s(cx + outer), s(arc_cy + outer)], fill=255)
    d_ring.ellipse([s(cx - inner), s(arc_cy - inner), s(cx + inner), s(arc_cy + inner)], fill=0)
    d_ring.rectangle([0, s(arc_cy), ring.size[0], ring.size[1]], fill=0)
    shackle_mask.paste(255, mask=ring)
    # The legs: both reach into the body when closed; the open lock's right leg stops short.
    left_bottom = top + 0.05 * u
    right_bottom = top + 0.05 * u if closed else arc_cy + 0.16 * u
    d_shackle.rectangle([s(cx - outer), s(arc_cy), s(cx - inner), s(left_bottom)], fill=255)
    d_shackle.rectangle([s(cx + inner), s(arc_cy), s(cx + outer), s(right_bottom)], fill=255)
    if not closed:
        d_shackle.ellipse(
            [s(cx + leg - thickness / 2), s(right_bottom - thickness / 2),
             s(cx + leg + thickness / 2), s(right_bottom + thickness / 2)], fill=255)

    hole_y = cy + 0.19 * u
    d_key.ellipse([s(cx - 0.075 * u), s(hole_y - 0.075 * u), s(cx + 0.075 * u), s(hole_y + 0.075 * u)],
                  fill=255)
    d_key.polygon([(s(cx - 0.035 * u), s(hole_y)), (s(cx + 0.035 * u), s(hole_y)),
                   (s(cx + 0.055 * u), s(cy + 0.38 * u)), (s(cx - 0.055 * u), s(cy + 0.38 * u))],
                  fill=255)


def glyph_dots(canvas, cx, cy, u, mask):
    d = canvas.draw(mask)
    s = canvas.s
    step, r = 0.27 * u, 0.085 * u
    for row in range(4):
        for col in range(4):
            x = cx + (col - 1.5) * step
            y = cy + (row - 1.5) * step
            d.ellipse([s(x - r), s(y - r), s(x + r), s(y + r)], fill=255)


def glyph_asterisks(canvas, cx, cy, u, mask):
    d = canvas.draw(mask)
    s = canvas.s
    arm, width = 0.175 * u, 0.085 * u
    for i in (-1, 0, 1):
        x0 = cx + i * 0.50 * u
        for k in range(3):
            angle = math.pi / 2 + k * math.pi / 3
            dx, dy = math.cos(angle) * arm, math.sin(angle) * arm
            d.line([(s(x0 - dx), s(cy - dy)), (s(x0 + dx), s(cy + dy))], fill=255, width=int(s(width)))
            for sign in (-1, 1):
                ex, ey = x0 + sign * dx, cy + sign * dy
                d.ellipse([s(ex - width / 2), s(ey - width / 2), s(ex + width / 2), s(ey + width / 2)],
                          fill=255)


# ---------------------------------------------------------------------------------------
# The round button


def draw_round_button(canvas, cx, cy, radius, tones, glyph, state, bezel=BEZEL, glow=True,
                      shadow=True):
    """A glossy round button with its glyph, in one of the four states."""
    base, light, dark = tones
    pressed = state == "selected"
    lit = state == "focus"
    if pressed:
        cy += 1.0
    if lit:
        base, light = mix(base, (255, 255, 255), 0.14), mix(light, (255, 255, 255), 0.25)

    # Shadow under the button, softer and closer while it is pressed down.
    if shadow:
        below = blur(canvas, circle_mask(canvas, cx, cy + (1.2 if pressed else 2.6), radius + 0.4),
                     1.2 if pressed else 2.2)
        canvas.over((0, 0, 0), as_array(below) * (0.45 if pressed else 0.6))

    if lit and glow:
        halo = blur(canvas, circle_mask(canvas, cx, cy, radius + 2.6), 2.6)
        canvas.over(mix(light, (255, 255, 255), 0.3), as_array(halo) * 0.85)

    # Metal bezel, lit from above.
    outer = circle_mask(canvas, cx, cy, radius)
    t = (canvas.y - (cy - radius)) / (2 * radius)
    bezel_colors = gradient([(0.0, (246, 248, 252)), (0.45, (176, 186, 200)), (1.0, (70, 80, 96))],
                            1.0 - t if pressed else t)
    canvas.over(bezel_colors, outer)

    # The coloured face: light falls from the top left, or from below when pressed in.
    face_r = radius - bezel
    face = circle_mask(canvas, cx, cy, face_r)
    fx, fy = (cx - 0.28 * face_r, cy - 0.38 * face_r) if not pressed else (cx, cy + 0.45 * face_r)
    dist = np.hypot(canvas.x - fx, canvas.y - fy) / (face_r * 1.55)
    stops = [(0.0, light), (0.45, base), (1.0, dark)]
    if pressed:
        stops = [(0.0, base), (0.6, mix(base, dark, 0.55)), (1.0, mix(dark, (0, 0, 0), 0.3))]
    canvas.over(gradient(stops, dist), face)

    # A ring of shade just inside the bezel gives the face depth.
    edge = np.clip((np.hypot(canvas.x - cx, canvas.y - cy) - (face_r - 3.0)) / 3.0, 0, 1)
    canvas.over(dark, as_array(face) * edge * 0.55)

    # Glyph with a soft drop shadow; its keyhole is cut back to the face.
    u = face_r
    glyph_mask = canvas.mask()
    cut = canvas.mask()
    glyph(canvas, cx, cy, u, glyph_mask, cut)
    glyph_shadow = blur(canvas, glyph_mask, 0.9)
    shifted = Image.new("L", glyph_shadow.size, 0)
    shifted.paste(glyph_shadow, (0, int(canvas.s(1.0))))
    canvas.over(mix(dark, (0, 0, 0), 0.4), as_array(shifted) * 0.7)
    g = as_array(glyph_mask)
    glyph_colors = gradient([(0.0, (255, 255, 255)), (1.0, (222, 228, 238))],
                            (canvas.y - (cy - 0.5 * u)) / u)
    canvas.over(glyph_colors, g)
    if cut.getbbox():
        canvas.over(mix(base, dark, 0.55), as_array(cut))

    # Gloss: a bright lens over the upper half, fading downwards.
    lens_cy = cy - 0.42 * face_r
    lens = as_array(ellipse_mask(canvas, cx, lens_cy, 0.80 * face_r, 0.52 * face_r))
    fade = np.clip(1.0 - (canvas.y - (lens_cy - 0.52 * face_r)) / (1.04 * face_r), 0, 1) ** 1.3
    canvas.over((255, 255, 255), lens * as_array(face) * fade * (0.32 if pressed else 0.55))

    # Light bouncing back at the bottom rim.
    bounce = as_array(ellipse_mask(canvas, cx, cy + 0.55 * face_r, 0.62 * face_r, 0.34 * face_r))
    rim = np.clip((canvas.y - (cy + 0.45 * face_r)) / (0.5 * face_r), 0, 1)
    canvas.over(light, bounce * rim * as_array(face) * 0.35)


def make_button(width, tones, glyph, caption, lang, state):
    canvas = Canvas(width, BUTTON_HEIGHT, background=PANEL)
    cx = width / 2.0
    if state == "disabled":
        # The normal picture, drained of colour and sunk into the panel.
        layer = Canvas(width, BUTTON_HEIGHT)
        draw_round_button(layer, cx, FACE_CENTER_Y, FACE_RADIUS, tones, glyph, "normal")
        grey = layer.rgb @ np.array([0.30, 0.59, 0.11])
        grey = 0.30 + grey * 0.42
        canvas.over(np.dstack([grey, grey, grey * 1.04]) * 255.0, layer.alpha * 0.78)
    else:
        draw_round_button(canvas, cx, FACE_CENTER_Y, FACE_RADIUS, tones, glyph, state)

    size = 13 if lang == "en" else 12
    face = font(lang, size * SCALE)
    spacing = 0.4 if lang == "en" else 1.0
    ty = 81.0 + (1.0 if state == "selected" else 0.0)
    words = text_mask(canvas, caption, face, cx, ty, spacing)
    shadow = Image.new("L", words.size, 0)
    shadow.paste(blur(canvas, words, 0.6), (0, int(canvas.s(1.0))))
    colors = {"normal": (226, 234, 246), "selected": (196, 208, 226), "focus": (255, 255, 255),
              "disabled": (112, 124, 142)}
    if state == "focus":
        canvas.over(tones[1], as_array(blur(canvas, words, 1.2)) * 0.6)
    if state != "disabled":
        canvas.over((0, 0, 0), as_array(shadow) * 0.8)
    canvas.over(colors[state], words)
    return canvas.image().convert("RGB")


def padlock(closed):
    def draw(canvas, cx, cy, u, mask, cut):
        shackle = canvas.mask()
        glyph_padlock(canvas, cx, cy, u, closed, mask, shackle, cut)
        mask.paste(255, mask=shackle)
    return draw


def dots(canvas, cx, cy, u, mask, cut):
    glyph_dots(canvas, cx, cy, u, mask)


def asterisks(canvas, cx, cy, u, mask, cut):
    glyph_asterisks(canvas, cx, cy, u, mask)


# ---------------------------------------------------------------------------------------
# Background picture: the logo over a circuit board, above the buttons' strip


def draw_traces(canvas, rng, top, bottom):
    """Copper traces that run in straight and diagonal steps, ending in pads and vias."""
    lines = canvas.mask()
    pads = canvas.mask()
    holes = canvas.mask()
    d_lines, d_pads, d_holes = canvas.draw(lines), canvas.draw(pads), canvas.draw(holes)
    s = canvas.s
    grid = 6.0
    directions = [(1, 0), (1, 1), (1, -1), (0, 1), (0, -1)]
    for _ in range(46):
        x = rng.choice([-4.0, rng.uniform(0, canvas.width)])
        y = round(rng.uniform(top + 4, bottom - 4) / grid) * grid
        dx, dy = 1, 0
        points = [(x, y)]
        for _step in range(rng.randint(4, 9)):
            if rng.random() < 0.45:
                dx, dy = rng.choice(directions)
            length = grid * rng.randint(1, 5)
            nx, ny = x + dx * length, y + dy * length
            if not (top + 3 <= ny <= bottom - 3):
                break
            x, y = nx, ny
            points.append((x, y))
        if len(points) < 2:
            continue
        width = rng.choice([0.9, 0.9, 1.3])
        d_lines.line([(s(px), s(py)) for px, py in points], fill=255, width=int(s(width)), joint="curve")
        ex, ey = points[-1]
        r = 2.1 if width > 1 else 1.7
        d_pads.ellipse([s(ex - r), s(ey - r), s(ex + r), s(ey + r)], fill=255)
        d_holes.ellipse([s(ex - r * 0.45), s(ey - r * 0.45), s(ex + r * 0.45), s(ey + r * 0.45)], fill=255)
    return lines, pads, holes


def draw_chip(canvas, x, y, w, h, pins):
    body = canvas.mask()
    legs = canvas.mask()
    s = canvas.s
    canvas.draw(body).rounded_rectangle([s(x), s(y), s(x + w), s(y + h)], radius=s(1.2), fill=255)
    d = canvas.draw(legs)
    for i in range(pins):
        px = x + (i + 0.5) * w / pins
        d.rectangle([s(px - 0.8), s(y - 3), s(px + 0.8), s(y)], fill=255)
        d.rectangle([s(px - 0.8), s(y + h), s(px + 0.8), s(y + h + 3)], fill=255)
    canvas.over((120, 170, 226), as_array(legs) * 0.75)
    canvas.over((10, 22, 44), as_array(body) * 0.92)
    canvas.over((52, 86, 132), as_array(body) * np.clip(1.0 - (canvas.y - y) / 3.0, 0, 1) * 0.4)


def make_background():
    width, height = 332, 208
    canvas = Canvas(width, height, background=PANEL)
    rng = random.Random(20240607)

    board = np.clip((canvas.y - 0) / PANEL_TOP, 0, 1)
    colors = gradient([(0.0, (22, 78, 160)), (1.0, (8, 38, 92))], board)
    glow = np.exp(-(((canvas.x - width / 2) / 120.0) ** 2 + ((canvas.y - 40) / 46.0) ** 2))
    colors = colors + glow[..., None] * np.array([26.0, 48.0, 70.0])
    upper = (canvas.y < PANEL_TOP).astype(float)
    canvas.over(colors, upper)

    lines, pads, holes = draw_traces(canvas, rng, 0, PANEL_TOP)
    canvas.over((90, 160, 236), as_array(blur(canvas, lines, 1.4)) * 0.35 * upper)
    canvas.over((96, 164, 236), as_array(lines) * 0.55 * upper)
    canvas.over((150, 200, 250), as_array(pads) * 0.85 * upper)
    canvas.over((12, 40, 90), as_array(holes) * upper)
    draw_chip(canvas, 18, 58, 30, 18, 6)
    draw_chip(canvas, 284, 14, 28, 16, 5)

    # Calm the board behind the name so that it reads clearly.
    calm = np.exp(-(((canvas.x - width / 2) / 96.0) ** 2 + ((canvas.y - 46) / 30.0) ** 2))
    canvas.over((14, 52, 118), calm * 0.78 * upper)

    name = text_mask(canvas, "Ombi", font("en", 46 * SCALE), width / 2, 34, 1.0)
    halo = blur(canvas, name, 4.0)
    canvas.over((120, 200, 255), as_array(halo) * 0.75)
    drop = Image.new("L", name.size, 0)
    drop.paste(blur(canvas, name, 1.0), (0, int(canvas.s(2.0))))
    canvas.over((4, 16, 40), as_array(drop) * 0.8)
    shine = gradient([(0.0, (255, 255, 255)), (0.55, (232, 244, 255)), (1.0, (168, 212, 250))],
                     (canvas.y - 16) / 36.0)
    canvas.over(shine, name)

    tagline = text_mask(canvas, "USB FLASH DISK SECURITY", font("en", 8 * SCALE), width / 2, 65, 1.6)
    canvas.over((170, 214, 255), tagline)

    # The strip under the buttons starts with a lit edge.
    edge = np.exp(-(((canvas.y - PANEL_TOP) / 0.9) ** 2))
    canvas.over((86, 150, 222), edge * 0.8)
    fade = np.clip(1.0 - (canvas.y - PANEL_TOP) / 5.0, 0, 1) * (canvas.y >= PANEL_TOP)
    canvas.over((30, 64, 116), fade * 0.5)
    return canvas.image().convert("RGB")


# ---------------------------------------------------------------------------------------
# Program icon: the blue button with a closed padlock


def padlock_small(canvas, cx, cy, u, mask, cut):
    """A padlock on whole pixels of a 16-pixel icon, where soft edges would blur it away."""
    s = canvas.s
    d = canvas.draw(mask)
    d.rectangle([s(4.5), s(7), s(11.5), s(12.5)], fill=255)
    ring = canvas.mask()
    dr = canvas.draw(ring)
    dr.ellipse([s(5), s(2.6), s(11), s(8.6)], fill=255)
    dr.ellipse([s(6.4), s(4.0), s(9.6), s(7.2)], fill=0)
    dr.rectangle([0, s(5.6), ring.size[0], ring.size[1]], fill=0)
    mask.paste(255, mask=ring)
    d.rectangle([s(5), s(5.6), s(6.4), s(7)], fill=255)
    d.rectangle([s(9.6), s(5.6), s(11), s(7)], fill=255)
    canvas.draw(cut).rectangle([s(7.5), s(8.5), s(8.5), s(11)], fill=255)


def make_icon_image(size):
    canvas = Canvas(size, size, scale=16)
    if size <= 16:
        draw_round_button(canvas, 8.0, 8.0, 7.6, BLUE, padlock_small, "normal", bezel=1.1,
                          glow=False, shadow=False)
    else:
        draw_round_button(canvas, size / 2.0, size / 2.0, size / 2.0 - 1.0, BLUE, padlock(True),
                          "normal", bezel=size / 14.0, glow=False, shadow=False)
    return canvas.image()


def write_ico(path, images):
    """An icon file with 8-bit palette images and a 1-bit transparency mask each."""
    entries = []
    for image in images:
        w, h = image.size
        rgba = np.asarray(image)
        opaque = rgba[..., 3] >= 128
        rgb = Image.fromarray(np.where(opaque[..., None], rgba[..., :3], 0).astype(np.uint8), "RGB")
        paletted = rgb.quantize(colors=256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
        palette = paletted.getpalette()[: 256 * 3]
        palette += [0] * (256 * 3 - len(palette))
        pixels = np.asarray(paletted)
        header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 8, 0, 0, 0, 0, 256, 0)
        colors = b"".join(struct.pack("<BBBB", palette[i * 3 + 2], palette[i * 3 + 1], palette[i * 3], 0)
                          for i in range(256))
        row = (w + 3) // 4 * 4
        xor = b"".join(bytes(pixels[y].tolist()) + b"\0" * (row - w) for y in reversed(range(h)))
        mask_row = ((w + 31) // 32) * 4
        and_rows = []
        for y in reversed(range(h)):
            bits = bytearray(mask_row)
            for x in range(w):
                if not opaque[y, x]:
                    bits[x // 8] |= 0x80 >> (x % 8)
            and_rows.append(bytes(bits))
        entries.append((w, h, header + colors + xor + b"".join(and_rows)))
    out = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    for w, h, data in entries:
        out += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 8, len(data), offset)
        offset += len(data)
    for _, _, data in entries:
        out += data
    with open(path, "wb") as f:
        f.write(out)


# ---------------------------------------------------------------------------------------
# 8-bit files


def save_bmp8(image, path, exact=PANEL):
    """Saves with an adaptive palette; the panel colour keeps its exact value."""
    paletted = image.quantize(colors=256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    palette = paletted.getpalette()[: 256 * 3]
    palette += [0] * (256 * 3 - len(palette))
    pixels = np.array(paletted)
    source = np.asarray(image)
    is_exact = np.all(source == np.array(exact, dtype=np.uint8), axis=-1)
    if is_exact.any():
        index = int(np.bincount(pixels[is_exact]).argmax())
        palette[index * 3 : index * 3 + 3] = list(exact)
        pixels[is_exact] = index
    out = Image.fromarray(pixels, "P")
    out.putpalette(palette)
    out.save(path, "BMP")


BUTTONS = [
    # (file stem, width, tones, glyph, caption key)
    ("pclock_open", 91, RED, padlock(False), "pclock"),
    ("pclock_closed", 91, RED, padlock(True), "pclock"),
    ("format", 107, BLUE, dots, "format"),
    ("login", 93, ORANGE, asterisks, "login"),
]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "res")
    for lang in ("en", "zh-TW", "zh-CN"):
        folder = os.path.join(root, "bitmaps", lang)
        os.makedirs(folder, exist_ok=True)
        for stem, width, tones, glyph, key in BUTTONS:
            for state in STATES:
                image = make_button(width, tones, glyph, CAPTIONS[lang][key], lang, state)
                save_bmp8(image, os.path.join(folder, "%s_%s.bmp" % (stem, state)))
    save_bmp8(make_background(), os.path.join(root, "bitmaps", "en", "background.bmp"))
    write_ico(os.path.join(root, "ombi.ico"), [make_icon_image(32), make_icon_image(16)])


if __name__ == "__main__":
    main()
