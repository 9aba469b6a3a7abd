#!/usr/bin/env python3
"""Writes the seeds of the image-string fuzz target.

    make_image_string_seeds.py SKIN_DIR OUT_DIR

One seed per image string of the installer's skins (every attribute whose name ends in "image",
also inside the attribute lists of Default and Style elements), and strings that use every key,
a modify string (after a NUL byte, as the progress bar passes one) and the ways parsing stops.
"""
import glob
import os
import re
import shutil
import sys
import xml.etree.ElementTree as ET

PAIR = re.compile(r'(\w+)="([^"]*)"')

MADE = [
    "file='a.png' restype='PNG' dest='1,2,3,4' source='5,6,7,8' corner='9,10,11,12' mask='#FFFF00FF' "
    "fade='128' hole='true' xtiled='true' ytiled='false' hsl='true' size='10,20' align='right bottom' "
    "padding='1,2,3,4'",
    "res='113' restype='PNG'",
    "file='bar.png' corner='10,0,10,0'\0dest='0,0,297,14'",
    "file='bar.png'\0dest='0,0,120,14' source='0,0,120,14'",
    "  file = 'b.png'  source = '0,0,16,16'",
    "file='' corner='1,1,1,1'",
    "corner='1,2,3,4'x dest='5,5,6,6'",
    "corner='1,2,3,4' dest=\"5,5,6,6\"",
    "corner='1,2,3,4' dest='5,5,6,6",
    "size='10,10' align='vcenter center' padding='-3,4,0,0'",
    "file='\u5b89\u88c501.png' dest='-1,-2,2147483647,-2147483648'",
]


def image_strings(skin_dir):
    found = []
    for path in sorted(glob.glob(os.path.join(skin_dir, "*.xml"))):
        for element in ET.parse(path).iter():
            for name, value in element.attrib.items():
                if name.lower().endswith("image"):
                    found.append(value)
                elif element.tag in ("Default", "Style") and name == "value":
                    found += [v for n, v in PAIR.findall(value) if n.lower().endswith("image")]
    return found


def main():
    skin_dir, out = sys.argv[1], sys.argv[2]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    seeds = sorted(set(image_strings(skin_dir))) + MADE
    for i, text in enumerate(seeds):
        with open(os.path.join(out, "seed-%03d" % i), "wb") as f:
            f.write(text.encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
