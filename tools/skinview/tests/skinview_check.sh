#!/usr/bin/env bash
# Writes a small tabbed skin, previews page 1 of its tab layout with skinview and checks the
# PNG's size and pixels; then scroll bars: a long text under a bar drawn from a thumb image,
# and the example skin of tools/skinview/examples with a plain bar, each at the top and at
# the end.
#   skinview_check.sh WINE_RUN SKINVIEW.exe PYTHON
set -euo pipefail
run=$1 exe=$2 py=$3
work=$(mktemp -d "$(dirname "$exe")/skinview_check.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The PNGs skinview writes (8-bit RGBA, filter 0 rows) read back by the checks below.
cat >"$work/pngread.py" <<'PY'
import struct, zlib
def pixels(path):
    png = open(path, "rb").read()
    pos, idat = 8, b""
    while pos < len(png):
        n, = struct.unpack(">I", png[pos:pos + 4]); kind = png[pos + 4:pos + 8]; body = png[pos + 8:pos + 8 + n]
        if kind == b"IHDR": w, h = struct.unpack(">II", body[:8])
        if kind == b"IDAT": idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    return (w, h), lambda x, y: tuple(raw[y * (w * 4 + 1) + 1 + x * 4:y * (w * 4 + 1) + 5 + x * 4])


def rgb(path):
    """The pixels without alpha: x, y -> (r, g, b)."""
    _, px = pixels(path)
    return lambda x, y: px(x, y)[:3]
PY
cat >"$work/view.xml" <<'XML'
<Window size="120,80" bktrans="true">
  <VerticalLayout>
    <Control height="20" bkimage="red.bmp"/>
    <TabLayout name="pages">
      <Control bkcolor="#FF00FF00"/>
      <Control bkcolor="#FF0000FF"/>
    </TabLayout>
    <Control float="true" pos="100,60,120,80" bkimage="file='mask.bmp' mask='#FFFF00FF'"/>
  </VerticalLayout>
</Window>
XML
# An opaque 120 x 20 red image for the top row (24-bit BMP).
"$py" - "$work/red.bmp" <<'PY'
import struct, sys
w, h = 120, 20
row = b"\x00\x00\xff" * w
data = row * h
head = b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 0, 0, 0, 0)
open(sys.argv[1], "wb").write(head + info + data)
PY
"$run" "$exe" "$work/view.xml" --select pages=1 --out "$work/out.png"
"$py" - "$work/out.png" <<'PY'
import struct, sys, zlib
# Reads the PNG back (8-bit RGBA, no interlace; skinview writes filter 0 rows).
png = open(sys.argv[1], "rb").read()
assert png[:8] == b"\x89PNG\r\n\x1a\n"
pos, idat = 8, b""
while pos < len(png):
    n, = struct.unpack(">I", png[pos:pos + 4]); kind = png[pos + 4:pos + 8]; body = png[pos + 8:pos + 8 + n]
    assert zlib.crc32(kind + body) == struct.unpack(">I", png[pos + 8 + n:pos + 12 + n])[0], kind
    if kind == b"IHDR": w, h, depth, colour = struct.unpack(">IIBB", body[:10])
    if kind == b"IDAT": idat += body
    pos += 12 + n
assert (w, h, depth, colour) == (120, 80, 8, 6), (w, h, depth, colour)
raw = zlib.decompress(idat)
def px(x, y):
    at = y * (w * 4 + 1) + 1 + x * 4
    assert raw[y * (w * 4 + 1)] == 0
    return tuple(raw[at:at + 4])
assert px(5, 5) == (255, 0, 0, 255), px(5, 5)        # opaque image in a layered frame keeps alpha 255
assert px(60, 50) == (0, 0, 255, 255), px(60, 50)    # page 1 of the tab layout selected
print("skinview preview ok")
PY
# Display scales: the same skin at 120, 144, 168 and 192 DPI is 1.25, 1.5, 1.75 and 2 times as
# large, and the top row comes from the image variant of the nearest scale at or above the
# window's (red.bmp at 100 %, red@1.5x.bmp green, red@2x.bmp blue; none at 125 % or 175 %).
"$py" - "$work" <<'PY'
import struct, sys
def bmp(path, w, h, bgr):
    row = bytes(bgr) * w
    data = row * h
    head = b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 0, 0, 0, 0)
    open(path, "wb").write(head + info + data)
bmp(sys.argv[1] + "/red@1.5x.bmp", 180, 30, (0, 0xff, 0))
bmp(sys.argv[1] + "/red@2x.bmp", 240, 40, (0xff, 0, 0))
# A magenta square, the mask colour, around a yellow one: resized, it must leave no magenta edge.
w = 20
rows = b"".join(b"".join(b"\x00\xff\xff" if 5 <= x < 15 and 5 <= y < 15 else b"\xff\x00\xff" for x in range(w))
                for y in range(w))
head = b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, w, w, 1, 24, 0, len(rows), 0, 0, 0, 0)
open(sys.argv[1] + "/mask.bmp", "wb").write(head + info + rows)
PY
for dpi in 96 120 144 168 192; do
  "$run" "$exe" "$work/view.xml" --dpi "$dpi" --select pages=1 --out "$work/dpi$dpi.png"
done
"$py" - "$work" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from pngread import pixels
red, green, blue = (255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255)
rows = [(96, (120, 80), 20, red), (120, (150, 100), 25, green), (144, (180, 120), 30, green),
        (168, (210, 140), 35, blue), (192, (240, 160), 40, blue)]
for dpi, size, top_row, colour in rows:
    got, px = pixels(f"{sys.argv[1]}/dpi{dpi}.png")
    assert got == size, (dpi, got, size)
    # The image row ends exactly where the tab layout begins.
    assert px(size[0] // 2, top_row - 1) == colour, (dpi, px(size[0] // 2, top_row - 1), colour)
    assert px(size[0] // 2, top_row) == blue, (dpi, "page", px(size[0] // 2, top_row))
    assert px(size[0] - 1, size[1] - 1) == blue, dpi   # the masked corner of the square
    square = [px(x, y) for x in range(size[0] * 5 // 6, size[0]) for y in range(size[1] * 3 // 4, size[1])]
    assert not [p for p in square if p[0] > 96 and p[2] > 96 and p[1] < 96], (dpi, "magenta edge")
    assert px(size[0] * 11 // 12, size[1] * 7 // 8) == (255, 255, 0, 255), (dpi, px(size[0] * 11 // 12, size[1] * 7 // 8))
print("skinview display scales ok")
PY
# A long text in a scrolling list, with the scroll bar from a default list and a thumb image:
# the thumb at the top, then (scrolled past the end) at the bottom.
cat >"$work/license.xml" <<'XML'
<Window size="160,120">
  <Default name="VScrollBar" value="width=&quot;10&quot; showbutton1=&quot;false&quot; showbutton2=&quot;false&quot; thumbnormalimage=&quot;file='thumb.bmp' corner='0,2,0,2'&quot;"/>
  <VerticalLayout name="license" vscrollbar="true" bkcolor="#FFFFFFFF" inset="4,4,4,4">
    <Label text="LICENSE_TEXT" wordbreak="true" autocalcheight="true" textcolor="#FF000000"/>
  </VerticalLayout>
</Window>
XML
text=$(for i in $(seq 1 60); do printf 'Clause %d: the software is provided as it is, without warranty of any kind. ' "$i"; done)
sed -i "s/LICENSE_TEXT/$text/" "$work/license.xml"
"$py" - "$work/thumb.bmp" <<'PY'
import struct, sys
w, h = 10, 20
row = b"\xc0\x60\x20" * w + b"\x00\x00"       # BGR, rows padded to 4 bytes
data = row * h
head = b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 0, 0, 0, 0)
open(sys.argv[1], "wb").write(head + info + data)
PY
"$run" "$exe" "$work/license.xml" --out "$work/top.png"
"$run" "$exe" "$work/license.xml" --scroll license=100000 --out "$work/end.png"
if "$run" "$exe" "$work/license.xml" --scroll nothing=5 --out "$work/none.png"; then echo "unknown container accepted"; exit 1; fi
"$py" - "$work/top.png" "$work/end.png" <<'PY'
import os, sys
sys.path.insert(0, os.path.dirname(sys.argv[1]))
from pngread import rgb as pixels
thumb, white = (0x20, 0x60, 0xC0), (255, 255, 255)
top, end = pixels(sys.argv[1]), pixels(sys.argv[2])
# The bar is 10 wide at the right of the inset (x 146..155), from y 4 to 115.
assert top(150, 6) == thumb, top(150, 6)
assert top(150, 112) == white, top(150, 112)     # no track drawn behind an image thumb
assert end(150, 112) == thumb, end(150, 112)
assert end(150, 6) == white, end(150, 6)
# Text wraps inside the view, left of the bar: dark pixels in the text column, none under the bar.
dark = lambda px, x0, x1: sum(1 for x in range(x0, x1) for y in range(4, 116) if sum(px(x, y)) < 200)
assert dark(top, 4, 146) > 50 and dark(top, 156, 160) == 0
print("skinview scroll bar ok")
PY
# The example for skin authors: a plain bar (no images) beside a long Chinese text, at the top
# and scrolled to the end. The bar is 16 wide (x 326..341), its arrows 16 high at both ends of
# y 50..222; the thumb is light grey, the track lighter.
example=$(cd "$(dirname "${BASH_SOURCE[0]}")/../examples" && pwd)/license.xml
"$run" "$exe" "$example" --out "$work/example_top.png"
"$run" "$exe" "$example" --scroll license=100000 --out "$work/example_end.png"
"$py" - "$work/example_top.png" "$work/example_end.png" <<'PY'
import os, sys
sys.path.insert(0, os.path.dirname(sys.argv[1]))
from pngread import rgb as pixels
thumb, track, button, arrow = (0xC0,) * 3, (0xF0,) * 3, (0xDC,) * 3, (0x60,) * 3
top, end = pixels(sys.argv[1]), pixels(sys.argv[2])
for px in (top, end):
    assert px(328, 52) == button and px(334, 58) == arrow, (px(328, 52), px(334, 58))   # up arrow
    assert px(328, 220) == button and px(334, 214) == arrow, (px(328, 220), px(334, 214))  # down arrow
assert top(334, 70) == thumb and top(334, 200) == track, (top(334, 70), top(334, 200))
assert end(334, 70) == track and end(334, 200) == thumb, (end(334, 70), end(334, 200))
print("skinview plain scroll bar ok")
PY
# A skin that does not build is refused with exit code 1 and no box.
if "$run" "$exe" "$work/missing.xml" --out "$work/none.png"; then echo "missing skin accepted"; exit 1; fi
test ! -e "$work/none.png"
