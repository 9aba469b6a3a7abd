#!/usr/bin/env python3
"""skincheck on a skin with one fault of each kind, as a folder and as an archive, and on the
installer's own skins.

    skincheck_test.py faults RUN SKINCHECK WORKDIR
    skincheck_test.py installer RUN SKINCHECK SKIN_DIR SKIN_ZIP ALLOWED_LIST

"faults" writes the faulty skin below, runs skincheck on its folder and on an archive of it
and compares the report with the faults marked in the fixture, row by row: file, line, kind
and a word of the problem; no other row may appear. "installer" runs skincheck on the
installer's skin folder and on the packed archive with the images listed in ALLOWED_LIST
allowed to resolve to nothing; both must pass, and every .xml skin of the folder must be among
the files checked. RUN is the Wine runner that starts the program.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import zipfile
import zlib

# Each file is a list of (line, expected) pairs; `expected` is None or (kind, word of the problem).
MAIN = [
    ('<?xml version="1.0" encoding="utf-8"?>', None),
    ('<Window size="300,200">', None),
    ('  <Font id="1" name="Arial" size="12"/>', None),
    ('  <Default name="Button" value="textcolor=&quot;#FF000000&quot; hotcolour=&quot;#FF00FF00&quot;"/>',
     ("attribute", "hotcolour")),
    ('  <Default name="VScrollBar" value="width=&quot;8&quot; thumbcolour=&quot;#FF000000&quot;"/>',
     ("attribute", "thumbcolour")),
    ('  <Default name="HScrollBar" value="height=&quot;8&quot; thumbnormalimage=&quot;img\\ok.png&quot;"/>', None),
    ('  <Image name="img\\ok.png"/>', None),
    ('  <VerticalLayout name="root" bkimage="img\\ok.png">', None),
    ('    <Label name="title" text="\u6807\u9898" font="1" height="8"/>', None),
    ('    <Label name="subtitle" height="8"', None),
    ('           font="7"/>', ("font", "font 7")),
    ('    <Buton name="typo" height="8"/>', ("element", "Buton")),
    ('    <Label text="x" hotimage="img\\ok.png" height="8"/>', ("attribute", "hotimage")),
    ('    <Control bkimage="file=\'img\\missing.png\' corner=\'1,1,1,1\'" height="8"/>', ("image", "missing.png")),
    ('    <Control bkimage="img\\broken.png" height="8"/>', ("image", "broken.png")),
    ('    <Control bkimage="img\\scaled.png" height="8"/>', ("image", "scaled@1.5x.png\" is 4x4, not 6x6")),
    ('    <Label name="title" height="8"/>', ("name", "title")),
    ('    <Control style="nosuch" height="8"/>', ("attribute", "nosuch")),
    ('    <Button name="holder" text="h" height="8"><Label/></Button>', ("element", "holds no controls")),
    ('    <Button name="labelled" accessiblename="\u5173\u95ed" normalimage="img\\ok.png" height="8"/>', None),
    ('    <Option name="tick" height="8"/>', ("unnamed", "tick")),
    ('    <Button name="mouseonly" keyboard="false" height="8"/>', None),
    ('    <Include source="part.xml" count="2"/>', ("name", "repeats")),
    ('    <Include source="nothere.xml"/>', ("include", "nothere.xml")),
    ('    <Include source="loop_a.xml"/>', None),
    ('    <Include source="row.xml" count="5000"/>', ("include", "above 1000")),
    ('    <VerticalLayout height="8" vscrollbar="true" hscrollbar="true" scrollstepsize="4" sepheight="2" sepimm="true"',
     None),
    ('        vscrollbarstyle="showbutton1=&quot;false&quot; thumbnormalimage=&quot;img\\nothumb.png&quot;"/>',
     ("image", "nothumb.png")),
    ('    <HorizontalLayout height="8" sepwidth="2" hscrollbarstyle="linesize=&quot;4&quot; sepwidth=&quot;2&quot;"/>',
     ("attribute", "sepwidth")),
    ('    <TabLayout name="pages" height="100">', None),
    ('      <HorizontalLayout/>', None),
    ('      <HorizontalLayout>', None),
    ('        <Button name="inside" float="true" pos="10,10,110,40" normalimage="img\\ok.png"/>', ("unnamed", "inside")),
    ('        <Button name="outside" text="o" float="true" pos="250,10,350,40"/>', ("float", "outside")),
    ('      </HorizontalLayout>', None),
    ('    </TabLayout>', None),
    ('  </VerticalLayout>', None),
    ('</Window>', None),
]

PART = [
    ('<Window>', None),
    ('  <Font id="2" name="Arial" size="9"/>', None),
    ('  <Label name="part" font="2" height="8"/>', None),
    ('  <Control height="8"><Font id="3" name="Arial" size="9"/></Control>', ("element", "read only")),
    ('</Window>', None),
]

ONE_ROW = [
    ('<Window>', None),
    ('  <Control height="1"/>', None),
    ('</Window>', None),
]

LOOP_A = [
    ('<Window>', None),
    ('  <Include source="loop_b.xml"/>', None),
    ('</Window>', None),
]

LOOP_B = [
    ('<Window>', None),
    ('  <Include source="LOOP_A.xml"/>', ("include", "cycle")),
    ('</Window>', None),
]

BROKEN = [
    ('<Window size="100,100">', None),
    ('  <Label text="a"/>', None),
    ("  <Label text='b'/>", ("parse", "Expected attribute value")),
    ('</Window>', None),
]

SKIN = {"main.xml": MAIN, "part.xml": PART, "row.xml": ONE_ROW, "loop_a.xml": LOOP_A, "loop_b.xml": LOOP_B, "broken.xml": BROKEN}

ROW = re.compile(r"^(\S+)\s+(\d+|-)\s+(\w+)\s+(.*)$")


def png(width, height):
    """An opaque grey RGBA PNG."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\x00" + b"\x80\x80\x80\xff" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def write_skin(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "img"))
    for name, lines in SKIN.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write("".join(text + "\n" for text, _ in lines).encode("utf-8"))
    with open(os.path.join(folder, "img", "ok.png"), "wb") as f:
        f.write(png(4, 4))
    with open(os.path.join(folder, "img", "broken.png"), "wb") as f:
        f.write(b"this is no image")
    # Variants for display scales: 2x and 1.25x have the right sizes; 1.5x is the 100 % size.
    for name, side in (("scaled.png", 4), ("scaled@2x.png", 8), ("scaled@1.5x.png", 4), ("ok@1.25x.png", 5)):
        with open(os.path.join(folder, "img", name), "wb") as f:
            f.write(png(side, side))


def expected_rows():
    rows = []
    for name, lines in SKIN.items():
        for number, (_, expected) in enumerate(lines, 1):
            if expected:
                rows.append((name, number, expected[0], expected[1]))
    return sorted(rows)


def run(runner, exe, *args):
    done = subprocess.run([runner, exe, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8", "replace")


def report_rows(out):
    lines = out.splitlines()
    assert lines and lines[-1].startswith("skincheck: "), out
    body = lines[1:-1] if len(lines) > 1 else []
    if body:
        assert lines[0].split() == ["FILE", "LINE", "KIND", "PROBLEM"], lines[0]
    rows = []
    for line in body:
        m = ROW.match(line)
        assert m, line
        rows.append((m.group(1), 0 if m.group(2) == "-" else int(m.group(2)), m.group(3), m.group(4)))
    return rows, lines[-1]


def check_faults(runner, exe, work):
    folder = os.path.join(work, "faulty")
    write_skin(folder)
    archive = os.path.join(work, "faulty.zip")
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        for root, _, names in os.walk(folder):
            for n in sorted(names):
                path = os.path.join(root, n)
                z.write(path, os.path.relpath(path, folder).replace(os.sep, "/"))
    want = expected_rows()
    for target in (folder, archive):
        code, out, err = run(runner, exe, target)
        sys.stdout.write(out)
        assert code == 1, (target, code, err)
        rows, summary = report_rows(out)
        got = sorted(rows)
        assert [r[:3] for r in got] == [w[:3] for w in want], (target, got, want)
        for g, w in zip(got, want):
            assert w[3] in g[3], (target, g, w)
        assert summary == "skincheck: %d problems in broken.xml, main.xml" % len(want) or \
            summary == "skincheck: %d problems in main.xml, broken.xml" % len(want), summary

    # One file chosen by name, and a single skin file: only that window is checked.
    code, out, _ = run(runner, exe, os.path.join(folder, "broken.xml"))
    rows, summary = report_rows(out)
    assert code == 1 and [r[:3] for r in rows] == [("broken.xml", 3, "parse")], out
    # As a window of its own, the included part shows only its first control.
    code, out, _ = run(runner, exe, archive, "--file", "part.xml")
    rows, summary = report_rows(out)
    assert code == 1 and [r[:3] for r in rows] == [("part.xml", 4, "element")] * 2, out
    assert "read only" in rows[0][3] and "only the first control" in rows[1][3], rows
    assert summary == "skincheck: 2 problems in part.xml", summary

    # The command line and unreadable skins.
    assert run(runner, exe)[0] == 2
    assert run(runner, exe, folder, "--bogus")[0] == 2
    code, out, err = run(runner, exe, os.path.join(work, "no such folder"))
    assert code == 1 and "skincheck: cannot read" in out + err, out + err   # the runner joins both streams
    print("skincheck reports every fault of the faulty skin, from its folder and its archive")


def check_installer(runner, exe, skin_dir, skin_zip, allowed_list):
    allowed = []
    with open(allowed_list, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                allowed += ["--allow-missing", line]
    skins = sorted(n for n in os.listdir(skin_dir) if n.lower().endswith(".xml") and n.lower() != "res.xml")
    for target in (skin_dir, skin_zip):
        code, out, err = run(runner, exe, target, *allowed)
        sys.stdout.write(out)
        assert code == 0, (target, code, err)
        rows, summary = report_rows(out)
        assert all(r[3].endswith("(allowed)") for r in rows), rows
        checked = sorted(summary.split(" in ", 1)[1].split(" (")[0].split(", "))
        assert checked == skins, (checked, skins)
    print("the installer's skins pass skincheck:", ", ".join(skins))


def main():
    mode = sys.argv[1]
    if mode == "faults":
        check_faults(*sys.argv[2:5])
    elif mode == "installer":
        check_installer(*sys.argv[2:7])
    else:
        raise SystemExit("unknown mode " + mode)
    return 0


if __name__ == "__main__":
    sys.exit(main())
