#!/usr/bin/env python3
"""pack-payload.sh against the real 7-Zip: a product folder made here, with code for several
machines (synthetic PE and ELF files whose bodies are full of branch instructions), data, an
empty folder and a nested one, is packed by the script; 7zz must then list each file under the
filter of its kind, test the archive clean, and extract exactly the folder.

    check_pack_kinds.py 7ZZ PACK_PAYLOAD_SH
"""
import os
import random
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_payload  # noqa: E402


def pe(machine, body):
    head = bytearray(0x200)
    head[0:2] = b"MZ"
    head[60:64] = struct.pack("<I", 0x80)
    head[0x80:0x84] = b"PE\0\0"
    head[0x84:0x86] = struct.pack("<H", machine)
    return bytes(head) + body


def elf(machine, body):
    head = bytearray(64)
    head[0:6] = b"\x7fELF\x02\x01"
    head[18:20] = struct.pack("<H", machine)
    return bytes(head) + body


def x86_code(rnd, n):
    """Calls (E8 rel32) among other bytes, as compiled x86 code has them."""
    out = bytearray()
    while len(out) < n:
        out += bytes([0xE8]) + struct.pack("<i", rnd.randrange(-4096, 4096)) + bytes(rnd.randrange(256) for _ in range(6))
    return bytes(out[:n])


def arm64_code(rnd, n):
    """BL instructions among other words."""
    words = [(0x94000000 | rnd.randrange(1 << 12)) if i % 3 == 0 else rnd.getrandbits(32) for i in range(n // 4)]
    return struct.pack("<%dI" % len(words), *words)


# Relative path -> (file bytes maker, the filter 7zz must list in the file's method).
def product(rnd):
    return {
        "bin32/core.dll": (pe(0x014C, x86_code(rnd, 300000)), "BCJ"),
        "bin64/core.dll": (pe(0x8664, x86_code(rnd, 300000)), "BCJ"),
        "arm/core.dll": (pe(0xAA64, arm64_code(rnd, 300000)), "ARM64"),
        "lib/libcore.so": (elf(183, arm64_code(rnd, 100000)), "ARM64"),
        "data/table.bin": (bytes(rnd.randrange(16) for _ in range(400000)), None),
        "data/nested/readme.txt": ("说明 readme\r\n".encode("utf-8") * 2000, None),
    }


def methods(tool, archive):
    out = subprocess.run([tool, "l", "-slt", "-ba", archive], capture_output=True, text=True, check=True).stdout
    found, path = {}, None
    for line in out.splitlines():
        if line.startswith("Path = "):
            path = line[7:]
        elif line.startswith("Method = ") and path:
            found[path] = line[9:].split()
    return found


def main():
    tool, script = sys.argv[1], sys.argv[2]
    rnd = random.Random(27)
    files = product(rnd)
    failures = []
    with tempfile.TemporaryDirectory(prefix="vx-pack-kinds-") as tmp:
        root = os.path.join(tmp, "product")
        for rel, (data, _) in files.items():
            path = os.path.join(root, *rel.split("/"))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        os.makedirs(os.path.join(root, "empty"))
        archive = os.path.join(tmp, "out", "vx.7z")
        os.makedirs(os.path.dirname(archive))
        r = subprocess.run(["bash", script, root, archive], env=dict(os.environ, SEVENZIP=tool),
                           capture_output=True, text=True)
        print(r.stdout + r.stderr, end="")
        if r.returncode != 0:
            print("pack-payload.sh failed with %d" % r.returncode)
            return 1
        listed = methods(tool, archive)
        for rel, (_, want) in files.items():
            got = listed.get(rel)
            if got is None:
                failures.append("%s is not in the archive" % rel)
                continue
            filters = [m for m in got if not m.startswith("LZMA2")]
            if filters != ([want] if want else []) or not any(m.startswith("LZMA2") for m in got):
                failures.append("%s packed with %s, wanted %s + LZMA2" % (rel, " ".join(got), want or "no filter"))
        # The archive holds exactly the folder (empty folder included), and 7zz tests it clean.
        if check_payload.main_for(root, tool, [archive]) != 0:
            failures.append("the archive does not hold exactly the product folder")
    for f in failures:
        print("FAIL " + f)
    print("%d files checked, %d failures" % (len(files), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
