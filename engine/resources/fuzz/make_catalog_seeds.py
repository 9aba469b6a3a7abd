#!/usr/bin/env python3
"""Writes the seeds of the resource catalog's fuzz target: catalog files ("res.xml") as skin
authors write them.

    make_catalog_seeds.py OUT_DIR

Image and Xml entries at the top and in nested groups, ids given twice, names and attributes
in other letter cases, entries without an id or a path, texts, a byte-order mark with a
declaration, and Chinese ids and paths.
"""
import os
import shutil
import sys

SEEDS = {
    "flat.xml": '<Res>\n  <Image id="logo" path="images\\logo.png"/>\n  <Xml id="main" path="VXMainFrame.xml"/>\n</Res>\n',
    "groups.xml": '<Res>\n  <Group name="buttons">\n    <Image id="btn" path="img\\btn.png"/>\n'
                  '    <Group><Group><Xml id="dlg" path="dialogs\\dlg.xml"/></Group></Group>\n  </Group>\n</Res>\n',
    "twice.xml": '<Res><Image id="a" path="first.png"/><Image id="a" path="second.png"/>'
                 '<Xml id="a" path="a.xml"/><Xml id="a" path="b.xml"/></Res>',
    "cases.xml": '<Res><IMAGE ID="upper" PATH="u1.png" path="u2.png"/><xml Id="x" Path="x.xml"/>'
                 '<Image id="nopath"/><Image path="noid.png"/><Image/><Other id="o" path="o.png"/></Res>',
    "texts.xml": '<Res><Text id="hello">Hello</Text><Image id="t" path="t.png">child text</Image></Res>',
    "declared.xml": '\ufeff<?xml version="1.0" encoding="utf-8"?>\n<!-- catalog -->\n'
                    '<Res>\n\t<Image id="\u5b89\u88c5" path="\u56fe\u7247\\\u5b89\u88c5.png" />\n</Res>\n',
    "entities.xml": '<Res><Image id="&quot;q&quot;" path="a&amp;b.png"/><Xml id="&lt;x&gt;" path="&apos;.xml"/></Res>',
}


def main():
    out = sys.argv[1]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    for name, text in SEEDS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(text.encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
