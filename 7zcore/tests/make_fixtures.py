#!/usr/bin/env python3
"""Builds the 7z fixtures for the tests into OUT (make_fixtures.py OUT [CACHE]):

  good-*.7z         archives the real 7zz makes now from small trees, with the tree that
                    `7zz x` extracts from each as the reference (ref/<name>)
  good-crafted-*    archives written by sevenzip.py, with the tree they must give
  bad-*, unsupported-*, limit-*   hostile archives and the result they must give

  limit-*, hostile-*   archives that cost memory or threads beyond their size (hostile.tsv)
  big-payload.7z    a few hundred MB as 7zz packs an installer payload on a many-core machine,
                    kept in CACHE (default OUT/../fixture-cache) since packing it takes a while

manifest.tsv lists: archive, expected result, expected tree (or -), a file to create in the
destination first (or -), and what the case is about. After a failure the destination must hold
exactly the expected tree: a damaged or unwritten file is never left behind.
hostile.tsv lists: archive, expected result, memory budget in MiB for the run, address-space
limit in MiB for the run (or -), and what the case is about.
"""
import bz2
import fcntl
import os
import random
import shutil
import stat
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sevenzip as sz  # noqa: E402
import lzma_symbols  # noqa: E402

OUT = os.path.abspath(sys.argv[1])
CACHE = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(OUT, "..", "fixture-cache"))
WINE_PE = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows"
rows = []
hostile_rows = []


def row(archive, expected, tree="-", pre="-", what=""):
    rows.append("\t".join([archive, expected, tree, pre, what]))


def hostile_row(archive, expected, budget_mib, address_space_mib, what):
    hostile_rows.append("\t".join([archive, expected, str(budget_mib), str(address_space_mib or "-"), what]))


def filetime(seconds, hundreds=0):
    return (seconds + 11644473600) * 10000000 + hundreds


def write_tree(root, files, dirs=(), mtimes=None):
    for d in dirs:
        os.makedirs(os.path.join(root, d), exist_ok=True)
    for name, data in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def build_mixed_tree(root):
    pes = sorted((os.path.getsize(os.path.join(WINE_PE, n)), n) for n in os.listdir(WINE_PE)
                 if n.endswith((".dll", ".exe")) and 100_000 < os.path.getsize(os.path.join(WINE_PE, n)) < 300_000)
    files = {}
    for _, n in pes[:3]:
        with open(os.path.join(WINE_PE, n), "rb") as f:
            files["bin/" + n] = f.read()
    files["text/numbers.txt"] = "".join(f"{i}\n" for i in range(40000)).encode()
    files["text/repeat.txt"] = b"the quick brown fox jumps over the lazy dog\n" * 3000
    files["random.bin"] = os.urandom(150_000)
    files["empty.txt"] = b""
    files["nested/a/b/c/deep.txt"] = b"deep\n"
    files["中文目录/文件.txt"] = "内容\n".encode()
    files["Ünïcödé ñame.txt"] = b"latin\n"
    files["日本語.txt"] = b"ja\n"
    files["한국어.txt"] = b"ko\n"
    files["emoji-\U0001F600.txt"] = b"astral\n"
    files["readonly.txt"] = b"read only\n"
    write_tree(root, files, dirs=["emptydir", "nested/a/emptyinner"])
    os.chmod(os.path.join(root, "readonly.txt"), 0o444)
    # Distinct modification times, with sub-second parts.
    t = 1_000_000_000
    for dirpath, dirnames, filenames in sorted(os.walk(root, topdown=False)):
        for n in filenames + dirnames:
            t += 7777
            p = os.path.join(dirpath, n)
            os.utime(p, ns=(t * 10**9 + 123456700, t * 10**9 + 123456700), follow_symlinks=False)


def run(cmd, cwd=None):
    r = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if r.returncode != 0:
        sys.exit(f"failed: {' '.join(cmd)}\n{r.stdout.decode(errors='replace')}")


def make_7zz(name, tree, switches, expected="ok"):
    archive = os.path.join(OUT, name + ".7z")
    run(["7zz", "a", "-t7z", "-bd", "-y"] + switches + [archive, "."], cwd=tree)
    ref = os.path.join("ref", name)
    if expected == "ok":
        run(["7zz", "x", "-bd", "-y", "-o" + os.path.join(OUT, ref), archive])
        row(name + ".7z", "ok", ref, what="7zz " + " ".join(switches))
    else:
        row(name + ".7z", expected, what="7zz " + " ".join(switches))


def good_7zz():
    mixed = os.path.join(OUT, "src", "mixed")
    build_mixed_tree(mixed)
    for level in range(10):
        make_7zz(f"good-mx{level}", mixed, [f"-mx{level}"])
    for d in ["64k", "1m", "16m", "64m"]:
        make_7zz(f"good-lzma-d{d}", mixed, ["-m0=LZMA:d=" + d])
    for d in ["64k", "64m"]:
        make_7zz(f"good-lzma2-d{d}", mixed, ["-m0=LZMA2:d=" + d])
    # Several LZMA2 blocks (dictionary resets) from a small block size with two threads.
    make_7zz("good-lzma2-blocks", mixed, ["-m0=LZMA2:d=64k:c=128k", "-mmt=2"])
    make_7zz("good-solid-off", mixed, ["-ms=off"])
    # A folder per file, stored, plain header: the tests can damage any folder's bytes.
    make_7zz("good-copy-solid-off", mixed, ["-m0=Copy", "-ms=off", "-mhc=off"])
    make_7zz("good-solid-2files", mixed, ["-ms=2f"])
    make_7zz("good-hc-off", mixed, ["-mhc=off"])
    make_7zz("good-hc-on", mixed, ["-mhc=on"])
    make_7zz("good-bcj-lzma2", mixed, ["-m0=BCJ", "-m1=LZMA2"])
    # BCJ after LZMA2 in several blocks: the filter's memory comes after the split LZMA2's.
    make_7zz("good-bcj-lzma2-blocks", mixed, ["-m0=BCJ", "-m1=LZMA2:d=64k:c=128k", "-mmt=2"])
    make_7zz("good-bcj2-lzma", mixed, ["-m0=BCJ2", "-m1=LZMA:d=1m", "-m2=LZMA:d=64k", "-m3=LZMA:d=64k",
                                       "-mb0s0:1", "-mb0s1:2", "-mb0s2:3"])
    make_7zz("good-arm64", mixed, ["-m0=ARM64", "-m1=LZMA2"])
    make_7zz("good-delta4", mixed, ["-m0=Delta:4", "-m1=LZMA2"])
    make_7zz("good-delta256", mixed, ["-m0=Delta:256", "-m1=LZMA"])
    make_7zz("good-copy", mixed, ["-m0=Copy"])
    # A small tree for the tests that plant links in the destination.
    links = os.path.join(OUT, "src", "links")
    write_tree(links, {"top.txt": b"top from the archive\n", "sub/one.txt": b"one from the archive\n",
                       "sub/deeper/two.txt": b"two from the archive\n"})
    make_7zz("good-links-target", links, [])
    make_7zz("good-deflate", mixed, ["-m0=Deflate"])
    make_7zz("good-bzip2", mixed, ["-m0=BZip2"])
    # PPMd: a model small enough to be restarted several times, the default, and a large one.
    for mem, order in [("1m", 16), ("16m", 6), ("64m", 32)]:
        make_7zz(f"good-ppmd-m{mem}-o{order}", mixed, [f"-m0=PPMd:mem={mem}:o={order}"])
    make_7zz("good-deflate64", mixed, ["-m0=Deflate64"])
    make_7zz("encrypted-aes", mixed, ["-pSecret"], expected="encrypted")
    make_7zz("encrypted-aes-header", mixed, ["-pSecret", "-mhe=on"], expected="encrypted")


def branch_code(arch, size=200_000, seed=20):
    """Bytes in which a third or more of the instruction words are branches the filter for
    `arch` converts, the rest random (so both paths of the filter run)."""
    rnd = random.Random(seed)

    def rb(n):
        return bytes(rnd.getrandbits(8) for _ in range(n))

    def word(i):
        pick = i % 3 == 0
        if arch == "ARM":  # BL: condition "always", opcode 0xB
            return rb(3) + b"\xEB" if pick else rb(4)
        if arch == "ARMT":  # a BL pair of halfwords, little-endian
            return bytes([rnd.getrandbits(8), 0xF0 | rnd.getrandbits(3), rnd.getrandbits(8), 0xF8 | rnd.getrandbits(3)]) \
                if pick else rb(4)
        if arch == "PPC":  # big-endian "bl": opcode 18 with AA = 0 and LK = 1
            return bytes([0x48 | rnd.getrandbits(2)]) + rb(2) + bytes([(rnd.getrandbits(6) << 2) | 1]) if pick else rb(4)
        if arch == "SPARC":  # "call" with a small positive or negative displacement
            if i % 6 == 0:
                return bytes([0x40, rnd.getrandbits(6)]) + rb(2)
            return bytes([0x7F, 0xC0 | rnd.getrandbits(6)]) + rb(2) if i % 6 == 3 else rb(4)
        if arch == "RISCV":  # JAL to ra, AUIPC, and random words
            if i % 4 == 0:
                return bytes([0xEF, rnd.getrandbits(4) << 4]) + rb(2)
            return bytes([0x97 | (rnd.getrandbits(1) << 3)]) + rb(3) if i % 4 == 1 else rb(4)
        raise ValueError(arch)

    if arch == "IA64":
        # 16-byte bundles of any template whose three slots all look like IP-relative branches
        # (major opcode 5, bits 9-11 clear): the filter converts those its template marks.
        out = bytearray()
        while len(out) < size:
            bundle = rnd.getrandbits(5)
            for slot in range(3):
                inst = rnd.getrandbits(41) & ~(0xF << 37) & ~(0x7 << 9) | (5 << 37)
                if rnd.getrandbits(2) == 0:
                    inst = rnd.getrandbits(41)
                bundle |= inst << (5 + 41 * slot)
            out += bundle.to_bytes(16, "little")
        return bytes(out[:size])
    return b"".join(word(i) for i in range(size // 4))


def read_num(buf, i):
    """A 7z variable-length number at buf[i]: (value, index after it)."""
    first, mask, extra = buf[i], 0x80, 0
    while extra < 8 and first & mask:
        extra, mask = extra + 1, mask >> 1
    low = int.from_bytes(buf[i + 1:i + 1 + extra], "little")
    high = (first & (mask - 1)) if extra < 8 else 0
    return low | (high << (8 * extra)), i + 1 + extra


def replace_packed(source, change):
    """A 7zz archive of one folder with one pack stream and a plain header, its packed stream
    replaced by change(packed) and its pack size made to agree."""
    a = open(os.path.join(OUT, source), "rb").read()
    offset, size = struct.unpack_from("<QQ", a, 12)
    header = a[32 + offset:32 + offset + size]
    assert header[:3] == b"\x01\x04\x06", f"{source}: plain header with pack info expected"
    pack_pos, i = read_num(header, 3)
    count, i = read_num(header, i)
    assert pack_pos == 0 and count == 1 and header[i] == 0x09, f"{source}: one pack stream expected"
    packed_size, after = read_num(header, i + 1)
    assert packed_size == offset
    packed = change(a[32:32 + packed_size])
    return sz.container(packed, header[:i + 1] + sz.num(len(packed)) + header[after:])


def damaged_variants(source, stem, budget_mib):
    """From a 7zz archive of one folder, one file and a plain header: the packed stream cut in
    half with the sizes agreeing, and one byte flipped in the middle of it. 7zz must refuse
    each too; both go to hostile.tsv, which prints their memory peak."""
    a = open(os.path.join(OUT, source), "rb").read()
    packed_size = struct.unpack_from("<Q", a, 12)[0]
    save(f"damaged-{stem}-truncated.7z", replace_packed(source, lambda p: p[:len(p) // 2]))
    for pos in range(32 + packed_size // 2, 32 + packed_size, 97):
        flipped = bytearray(a)
        flipped[pos] ^= 0x10
        save(f"damaged-{stem}-flipped.7z", bytes(flipped))
        if not sevenzz_accepts(f"damaged-{stem}-flipped.7z"):
            break
    else:
        sys.exit(f"{source}: no flipped byte that 7zz notices")
    assert not sevenzz_accepts(f"damaged-{stem}-truncated.7z"), f"7zz accepts damaged-{stem}-truncated.7z"
    hostile_row(f"damaged-{stem}-truncated.7z", "corrupt", budget_mib, None, f"{stem}: packed stream cut in half")
    hostile_row(f"damaged-{stem}-flipped.7z", "corrupt", budget_mib, None, f"{stem}: one byte flipped ({pos - 32} of {packed_size})")



def sevenzz_accepts(name):
    r = subprocess.run(["7zz", "t", "-bd", os.path.join(OUT, name)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return r.returncode == 0


def methods_and_filters():
    """Every method and branch filter as 7zz writes it, with damaged variants of each."""
    one = os.path.join(OUT, "src", "one")
    write_tree(one, {"numbers.txt": "".join(f"{i} {i * 7919 % 10007}\n" for i in range(25000)).encode()})
    for method, switches, budget in [("deflate", ["-m0=Deflate"], 64), ("deflate64", ["-m0=Deflate64"], 64),
                                     ("bzip2", ["-m0=BZip2"], 64),
                                     ("ppmd", ["-m0=PPMd:mem=4m:o=2"], 64), ("lzma", ["-m0=LZMA"], 64)]:
        make_7zz(f"good-one-{method}", one, switches + ["-mhc=off"])
        damaged_variants(f"good-one-{method}.7z", method, budget)
    for arch in ["ARM", "ARMT", "PPC", "SPARC", "IA64", "RISCV"]:
        code = branch_code(arch)
        tree = os.path.join(OUT, "src", "filter-" + arch.lower())
        write_tree(tree, {"code.bin": code})
        # Stored, so that the bytes the filter changed can be seen in the archive.
        name = f"good-filter-{arch.lower()}-copy"
        make_7zz(name, tree, ["-mf=" + arch, "-m0=Copy", "-mhc=off"])
        a = open(os.path.join(OUT, name + ".7z"), "rb").read()
        changed = sum(x != y for x, y in zip(a[32:32 + len(code)], code))
        assert changed * 100 > len(code), f"{arch}: the filter changed only {changed} bytes"
        damaged_variants(name + ".7z", "filter-" + arch.lower(), 64)
        # With LZMA2, one folder per file: two folders, for the lanes.
        write_tree(tree, {"notes.txt": b"branch targets made relative\n" * 2000})
        make_7zz(f"good-filter-{arch.lower()}", tree, ["-mf=" + arch, "-ms=off"])


def nameless_7zz():
    """7zz packs standard input (-si) into an entry without a name; 7zz x names it after the
    archive: the file name without its extension, or with "~" added when it has none. Two
    such entries get one name, and the later one stays."""
    for name, inputs in [("good-nameless.7z", [b"first from standard input\n"]),
                         ("good-nameless-two.data", [b"first\n", b"second, the one kept\n"]),
                         ("good-nameless-noext", [b"no extension\n"])]:
        archive = os.path.join(OUT, name)
        packing = os.path.join(OUT, "nameless-packing.7z")  # 7zz adds ".7z" to a name without one
        for data in inputs:
            r = subprocess.run(["7zz", "a", "-t7z", "-bd", "-y", "-si", packing], input=data, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT)
            if r.returncode != 0:
                sys.exit(f"7zz -si {name}: {r.stdout.decode(errors='replace')}")
        os.rename(packing, archive)
        ref = os.path.join("ref", name)
        run(["7zz", "x", "-bd", "-y", "-o" + os.path.join(OUT, ref), archive])
        row(name, "ok", ref, what="entries without a name, named after the archive")


def crafted_like_7zz(name, data, expected, entries, what):
    """A crafted archive whose verdict must be the one `7zz t` gives; a success must also
    extract to what 7zz extracts. After a failure nothing of the failed folder stays:
    `entries` is the tree left."""
    save(name, data)
    if sevenzz_accepts(name) != (expected == "ok"):
        sys.exit(f"{name}: 7zz t {'refuses' if expected == 'ok' else 'accepts'} it")
    if expected == "ok":
        ref = os.path.join("ref", name)
        run(["7zz", "x", "-bd", "-y", "-o" + os.path.join(OUT, ref), os.path.join(OUT, name)])
        for e in entries:
            with open(os.path.join(OUT, ref, e.name), "rb") as f:
                assert f.read() == e.data, f"{name}: 7zz extracts other bytes for {e.name}"
        row(name, "ok", ref, what=what)
    else:
        row(name, expected, crafted_expect(name, entries), what=what)


def folder_archive(entries, folder, packed):
    """Every entry with data in one folder whose packed streams are `packed`."""
    subs = [[(len(e.data), sz.crc(e.data)) for e in entries if e.has_stream]]
    header = b"\x01\x04" + sz.streams_info([len(p) for p in packed], [folder], subs)
    header += b"\x05" + sz.files_info(entries) + b"\x00"
    return sz.container(b"".join(packed), header)


def raw_deflate(data):
    z = zlib.compressobj(9, zlib.DEFLATED, -15)
    return z.compress(data) + z.flush()


def stream_ends():
    """Coders whose streams carry their own end, against what the folder declares: Deflate64
    with its long lengths and far distances, sizes that disagree when a coder feeds a filter,
    bytes after a stream's end, two BZip2 streams in one, and an empty packed stream."""
    t = filetime(1_300_000_000)
    # Deflate64 written by hand: a length of 60000 (code 285), then distances from codes 30
    # and 31 up to the whole 64 KiB window.
    rnd = random.Random(64)
    noise = bytes(rnd.getrandbits(8) for _ in range(40_000))
    w = sz.FixedHuffman()
    w.literals(b"ab")
    w.match(60_000, 2)
    w.literals(noise)
    out = bytearray(b"ab")
    for _ in range(60_000):
        out.append(out[-2])
    out += noise
    for length, distance in [(300, 40_000), (258, 60_000), (10, 65_536), (65_538, 3)]:
        w.match(length, distance)
        for _ in range(length):
            out.append(out[-distance])
    entries = [sz.Entry("long.bin", bytes(out), mtime=t)]
    folder = sz.Folder([sz.Coder(sz.DEFLATE64)], [len(out)])
    crafted_like_7zz("good-crafted-deflate64-far.7z", folder_archive(entries, folder, [w.finish()]), "ok", entries,
                     "Deflate64 length code 285, distance codes 30 and 31, the whole window")

    text = "".join(f"{i} {i * 31 % 977}\n" for i in range(20_000)).encode()
    one = [sz.Entry("text.txt", text, mtime=t)]
    two = [sz.Entry("first.txt", text[:50_000], mtime=t), sz.Entry("last.txt", text[50_000:], mtime=t)]
    for method, coder, packed in [("deflate", sz.DEFLATE, raw_deflate(text)), ("bzip2", sz.BZIP2, bz2.compress(text))]:
        # The decoder's declared size one byte off while a filter reads its whole output: a
        # stream going on past it is damage, one ending before it is not (7zz agrees).
        for delta, how, expected, tree in [(1, "longer", "ok", one), (-1, "shorter", "corrupt", [])]:
            folder = sz.Folder([sz.Coder(coder), sz.Coder(sz.BCJ)], [len(text) + delta, len(text)], bind_pairs=[(1, 0)])
            crafted_like_7zz(f"{'good-crafted' if expected == 'ok' else 'bad'}-{method}-size-{how}.7z",
                             folder_archive(one, folder, [packed]), expected, tree,
                             f"{method} feeding BCJ declared a byte {how} than its stream")
        # A 0-byte file whose data is an empty packed stream.
        zero = [sz.Entry("zero.txt", b"", mtime=t, stream=True)]
        folder = sz.Folder([sz.Coder(coder)], [0])
        crafted_like_7zz(f"good-crafted-{method}-empty-stream.7z", folder_archive(zero, folder, [b""]), "ok", zero,
                         f"a 0-byte file in a {method} folder with an empty packed stream")
    # Bytes after the end of the stream, on 7zz's own archives.
    for method in ["deflate", "deflate64", "ppmd", "bzip2"]:
        crafted_like_7zz(f"bad-{method}-trailing.7z", replace_packed(f"good-one-{method}.7z", lambda p: p + b"\x00junk"),
                         "corrupt", [], f"{method}: bytes after the end of its stream")
    # Of two files, the last one is complete when the junk after the stream shows: it goes,
    # the first stays, whatever the threads' timing.
    folder = sz.Folder([sz.Coder(sz.BZIP2)], [len(text)])
    crafted_like_7zz("bad-bzip2-trailing-two-files.7z", folder_archive(two, folder, [bz2.compress(text) + b"junk"]),
                     "corrupt", two[:1], "bzip2: bytes after the end of its stream, two files")
    crafted_like_7zz("bad-bzip2-two-streams.7z",
                     folder_archive(one, folder, [bz2.compress(text[:50_000]) + bz2.compress(text[50_000:])]),
                     "corrupt", [], "two BZip2 streams in one packed stream")


def cancel_methods():
    """7 MB of text in one file, packed by each method whose decoder has no window of the
    LZMA kind: the cancellation test stops each shortly after it starts. (More than the
    writer's queue of 4 MiB: no decoder can finish before the request reaches it.)"""
    tree = os.path.join(OUT, "src", "cancel")
    write_tree(tree, {"lines.txt": "".join(f"{i} {i * 7919 % 100003} {i * 31}\n" for i in range(320_000)).encode()})
    for method, switch in [("ppmd", "PPMd:mem=16m:o=16"), ("bzip2", "BZip2"), ("deflate", "Deflate"),
                           ("deflate64", "Deflate64")]:
        run(["7zz", "a", "-t7z", "-bd", "-y", "-m0=" + switch, os.path.join(OUT, f"cancel-{method}.7z"), "."], cwd=tree)


def self_extractors():
    """A small archive appended to a PE and to an ELF executable, as a self-extractor is made;
    with a gap before it, a false signature before it, or too far after the image."""
    archive = open(os.path.join(OUT, "good-links-target.7z"), "rb").read()
    ref = os.path.join("ref", "good-links-target")
    with open(os.path.join(WINE_PE, "notepad.exe"), "rb") as f:
        pe = f.read()
    with open(shutil.which("true"), "rb") as f:
        elf = f.read()
    false_sig = sz.SIG + b"\x00\x04" + b"\x00" * 24  # CRC wrong, header nowhere

    def stale_symbols(pointer, count):
        """The PE with a COFF symbol table pointer the loader ignores and 7zz looks past."""
        out = bytearray(pe)
        at = struct.unpack_from("<I", out, 0x3C)[0] + 12
        struct.pack_into("<II", out, at, pointer, count)
        return bytes(out)
    for name, data, expected, what in [
            ("good-sfx-pe.exe", pe + archive, "ok", "archive appended to a PE file"),
            ("good-sfx-elf", elf + archive, "ok", "archive appended to an ELF file"),
            ("good-sfx-pe-gap.exe", pe + bytes(200_000) + false_sig + bytes(100) + archive, "ok",
             "archive after a gap and a false signature"),
            ("good-sfx-pe-symbols-past-end.exe", stale_symbols(0x7FFFFFF0, 1) + archive, "ok",
             "stale COFF symbol table pointer past the end of the file"),
            ("good-sfx-pe-symbols-garbage.exe", stale_symbols(0x2E, 1) + archive, "ok",
             "stale COFF symbol table pointer into the DOS header (a string table longer than the file)"),
            ("bad-sfx-past-bound.exe", pe + bytes((1 << 20) + 1) + archive, "corrupt", "archive past 1 MiB after the image"),
            ("bad-sfx-none.exe", pe, "corrupt", "an executable without an archive")]:
        save(name, data)
        # (7zz looks further than 1 MiB; our bound is deliberate.)
        assert expected != "ok" or sevenzz_accepts(name), f"7zz refuses {name}"
        row(name, expected, ref if expected == "ok" else "-", what=what)


def symlinks_7zz():
    """7zz stores a symbolic link (-snl); it is listed but not created, the rest extracts."""
    tree = os.path.join(OUT, "src", "symlink")
    write_tree(tree, {"target.txt": b"the link points here\n"})
    os.symlink("target.txt", os.path.join(tree, "link.txt"))
    make_7zz("good-symlink", tree, ["-snl"])
    os.remove(os.path.join(OUT, "ref", "good-symlink", "link.txt"))


def crafted_expect(name, entries):
    """Writes the tree an archive of sevenzip.Entry items must extract to."""
    root = os.path.join(OUT, "expect", name)
    for e in entries:
        path = os.path.join(root, e.name)
        if e.is_dir:
            os.makedirs(path, exist_ok=True)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(e.data or b"")
    for e in entries:
        if e.mtime is not None:
            ns = (e.mtime - 11644473600 * 10**7) * 100
            os.utime(os.path.join(root, e.name), ns=(ns, ns))
    return os.path.join("expect", name)


def save(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def lzma2_chunks(stream):
    """Control bytes of the chunks of a raw LZMA2 stream."""
    out, i = [], 0
    while stream[i] != 0:
        c = stream[i]
        out.append(c if c < 0x80 else c & 0xE0)
        if c in (1, 2):
            i += 3 + (stream[i + 1] << 8 | stream[i + 2]) + 1
        else:
            i += (6 if c >= 0xC0 else 5) + (stream[i + 3] << 8 | stream[i + 4]) + 1
    return out


def good_crafted():
    t = filetime(1_300_000_000, 1234567)
    # LZMA2 with every chunk kind: stored chunks (random data), LZMA chunks with state resets
    # after them, and a dictionary reset in the middle (two streams joined).
    part1 = os.urandom(70_000) + b"abc" * 40_000 + os.urandom(150_000) + b"def" * 30_000
    part2 = b"xyz" * 50_000 + os.urandom(66_000) + b"tail" * 1000
    s1, s2 = sz.raw_lzma2(part1), sz.raw_lzma2(part2)
    stream = s1[:-1] + s2
    kinds = lzma2_chunks(stream)
    assert {1, 2, 0x80, 0xA0, 0xE0} <= set(kinds) and 0xE0 in kinds[1:], kinds
    data = part1 + part2
    entries = [sz.Entry("all-chunks.bin", data, mtime=t)]
    folder = sz.Folder([sz.Coder(sz.LZMA2, bytes([sz.lzma2_prop(1 << 16)]))], [len(data)])
    header = b"\x01\x04" + sz.streams_info([len(stream)], [folder], [[(len(data), sz.crc(data))]])
    header += b"\x05" + sz.files_info(entries) + b"\x00"
    save("good-crafted-lzma2-chunks.7z", sz.container(stream, header))
    row("good-crafted-lzma2-chunks.7z", "ok", crafted_expect("lzma2-chunks", entries), what="LZMA2 chunk kinds")

    # Random blocks repeated at the dictionary's size and just under it: the copy of each second
    # block reads the farthest bytes the wrapping window holds, which the copy before it must
    # have left intact. liblzma's encoder finds these matches at once (7zz's takes half a minute).
    rnd = random.Random(25)
    far = [sz.Entry("far.bin", b"".join(rnd.randbytes(n) * 2 for n in (65536, 65533)), mtime=t)]
    for method, props, packed, name in [
            (sz.LZMA, sz.lzma_props(1 << 16), sz.raw_lzma(far[0].data), "lzma"),
            (sz.LZMA2, bytes([sz.lzma2_prop(1 << 16)]), sz.raw_lzma2(far[0].data), "lzma2")]:
        folder = sz.Folder([sz.Coder(method, props)], [len(far[0].data)])
        crafted_like_7zz(f"good-crafted-{name}-far-matches.7z", folder_archive(far, folder, [packed]), "ok", far,
                         f"{name} matches from the far end of a 64 KiB window")

    # Every kind of LZMA symbol, the rare ones often: literals equal to the byte at the last
    # distance (all eight bits agree) or parting from it only in the last bits, short reps and
    # the four repeated distances back to back; with literal and position bits apart from 3/0/2.
    for lc, lp, pb in [(3, 0, 2), (0, 2, 4)]:
        packed, data = lzma_symbols.every_symbol_kind(lc * 16 + lp * 4 + pb, 20_000, lc, lp, pb)
        kinds = [sz.Entry("symbols.bin", data, mtime=t)]
        folder = sz.Folder([sz.Coder(sz.LZMA, sz.lzma_props(1 << 20, lc, lp, pb))], [len(data)])
        crafted_like_7zz(f"good-crafted-lzma-symbols-{lc}{lp}{pb}.7z", folder_archive(kinds, folder, [packed]), "ok",
                         kinds, f"LZMA symbols of every kind, lc={lc} lp={lp} pb={pb}")

    # A 4 GiB dictionary declared for a tiny folder: allocated at the folder's size.
    small = [sz.Entry("small.txt", b"tiny folder, huge dictionary\n" * 20, mtime=t)]
    raw = sz.raw_lzma(small[0].data)
    for method, props, packed, name in [
            (sz.LZMA, sz.lzma_props(0xFFFFFFFF), raw, "lzma"),
            (sz.LZMA2, bytes([40]), sz.raw_lzma2(small[0].data), "lzma2")]:
        folder = sz.Folder([sz.Coder(method, props)], [len(small[0].data)])
        header = b"\x01\x04" + sz.streams_info([len(packed)], [folder], [[(len(small[0].data), sz.crc(small[0].data))]])
        header += b"\x05" + sz.files_info(small) + b"\x00"
        save(f"good-crafted-4g-dict-{name}.7z", sz.container(packed, header))
        row(f"good-crafted-4g-dict-{name}.7z", "ok", crafted_expect("4g-dict", small), what=f"{name} 4 GiB dictionary")

    # Nothing but an empty folder and an empty file: the progress total is 0.
    empty = [sz.Entry("only-dir", None, is_dir=True, mtime=t), sz.Entry("only-dir/zero.txt", b"", mtime=t)]
    save("good-crafted-no-data.7z", sz.simple_archive(empty))
    row("good-crafted-no-data.7z", "ok", crafted_expect("no-data", empty), what="no entry with data")

    # One name for two files with data, each in a folder of its own: the later one stays, even
    # though its folder is far quicker to decode than the earlier, larger one.
    dup = [sz.Entry("same.txt", os.urandom(256 << 10), mtime=t), sz.Entry("same.txt", b"second\n", mtime=t)]
    folders = [sz.Folder([sz.Coder(sz.COPY)], [len(e.data)]) for e in dup]
    header = b"\x01\x04" + sz.streams_info([len(e.data) for e in dup], folders, [[(len(e.data), sz.crc(e.data))] for e in dup])
    header += b"\x05" + sz.files_info(dup) + b"\x00"
    save("good-crafted-duplicate-names.7z", sz.container(b"".join(e.data for e in dup), header))
    row("good-crafted-duplicate-names.7z", "ok", crafted_expect("duplicate-names", dup[1:]),
        what="the later of two files with one name stays")

    # Two names that are one file on Windows only (the tests check each platform's outcome).
    case = [sz.Entry("Same.txt", os.urandom(256 << 10), mtime=t), sz.Entry("same.txt", b"second\n", mtime=t)]
    save("good-crafted-case-names.7z", sz.simple_archive(case))

    # Attributes: read-only and hidden; an encoded (stored) header.
    attrs = [sz.Entry("ro.txt", b"ro\n", attrib=0x21, mtime=t), sz.Entry("hid.txt", b"hidden\n", attrib=0x22, mtime=t),
             sz.Entry("plain.txt", b"plain\n", attrib=0x20, mtime=t)]
    save("good-crafted-attrs.7z", sz.simple_archive(attrs, encode_header=True))
    row("good-crafted-attrs.7z", "ok", crafted_expect("attrs", attrs), what="read-only and hidden attributes")

    # Names that must be cleaned or made safe; each lands at the given safe path.
    unsafe = [("a/../../x1.txt", "x1.txt"), ("C:\\x2.txt", "x2.txt"), ("\\\\server\\share\\x3.txt", "server/share/x3.txt"),
              ("\\\\?\\C:\\x4.txt", "_/C_/x4.txt"), ("/abs/x5.txt", "abs/x5.txt"), ("../../x6.txt", "x6.txt"),
              ("d/..\\..\\x7.txt", "x7.txt"), ("CON", "_CON"), ("NUL.txt", "_NUL.txt"), ("com1.log", "_com1.log"),
              ("trail.", "trail_"), ("space ", "space_"), ("x:stream", "stream"), ("dir/x:stream", "dir/x_stream"), ("q?.txt", "q_.txt")]
    entries = [sz.Entry(n, f"{i}\n".encode(), mtime=t) for i, (n, _) in enumerate(unsafe)]
    save("bad-names.7z", sz.simple_archive(entries))
    expect = [sz.Entry(safe, f"{i}\n".encode(), mtime=t) for i, (_, safe) in enumerate(unsafe)]
    row("bad-names.7z", "ok", crafted_expect("names", expect), what="names escaping or unsafe on Windows")

    # A symbolic link (POSIX mode in the attributes) and a reparse point: neither created.
    links = [sz.Entry("real.txt", b"real\n", mtime=t),
             sz.Entry("link", b"/etc/passwd", attrib=0x8020 | (0xA1FF << 16), mtime=t),
             sz.Entry("reparse", b"C:\\Windows", attrib=0x420, mtime=t)]
    save("bad-symlinks.7z", sz.simple_archive(links, method="lzma2"))
    row("bad-symlinks.7z", "ok", crafted_expect("symlinks", links[:1]), what="links are not created")

    # An anti-item must not delete the file that is already there.
    anti = [sz.Entry("keep.txt", None, anti=True, mtime=t), sz.Entry("other.txt", b"o\n", mtime=t)]
    save("bad-anti.7z", sz.simple_archive(anti))
    expect = [sz.Entry("keep.txt", b"precious\n"), sz.Entry("other.txt", b"o\n", mtime=t)]
    row("bad-anti.7z", "ok", crafted_expect("anti", expect), pre="keep.txt", what="anti-item deletes nothing")


def hostile():
    t = filetime(1_300_000_000)
    files = [sz.Entry("f1.txt", b"hello world\n" * 50, mtime=t), sz.Entry("f2.txt", b"second file\n" * 30, mtime=t)]
    data = b"".join(e.data for e in files)
    subs = [[(len(e.data), sz.crc(e.data)) for e in files]]

    def archive(packed, folders, substreams, entries=files, extra=b"", **kw):
        header = b"\x01\x04" + sz.streams_info([len(p) for p in packed] if isinstance(packed, list) else [len(packed)],
                                               folders, substreams)
        header += b"\x05" + sz.files_info(entries, extra) + b"\x00"
        body = b"".join(packed) if isinstance(packed, list) else packed
        return sz.container(body, header, **kw)

    copy = sz.Folder([sz.Coder(sz.COPY)], [len(data)])
    good = archive(data, [copy], subs)
    save("bad-header-offset.7z", archive(data, [copy], subs, offset_delta=1000))
    row("bad-header-offset.7z", "corrupt", what="header offset past the end")
    save("bad-header-size.7z", archive(data, [copy], subs, size_delta=1000))
    row("bad-header-size.7z", "corrupt", what="header size past the end")
    save("bad-crc-header.7z", good[:-3] + bytes([good[-3] ^ 1]) + good[-2:])
    row("bad-crc-header.7z", "corrupt", what="header CRC mismatch")
    bad_data = bytearray(good)
    bad_data[40] ^= 0xFF
    save("bad-crc-data.7z", bytes(bad_data))
    row("bad-crc-data.7z", "corrupt", crafted_expect("crc-data", []),
        what="file CRC mismatch: the damaged file and the unwritten one after it are removed")
    # The second file is damaged: the first stays whole, with its time.
    bad_second = bytearray(good)
    bad_second[32 + len(files[0].data) + 3] ^= 0xFF
    save("bad-crc-second.7z", bytes(bad_second))
    row("bad-crc-second.7z", "corrupt", crafted_expect("crc-second", files[:1]), what="second file damaged, first stays")
    save("bad-truncated.7z", good[: len(good) // 2])
    row("bad-truncated.7z", "corrupt", what="archive cut in half")

    # Nested encoded header.
    header = b"\x01\x04" + sz.streams_info([len(data)], [copy], subs) + b"\x05" + sz.files_info(files) + b"\x00"
    inner = sz.Folder([sz.Coder(sz.COPY)], [len(header)], crc=sz.crc(header))
    inner_hdr = b"\x17" + sz.streams_info([len(header)], [inner], pack_pos=len(data))
    outer = sz.Folder([sz.Coder(sz.COPY)], [len(inner_hdr)], crc=sz.crc(inner_hdr))
    outer_hdr = b"\x17" + sz.streams_info([len(inner_hdr)], [outer], pack_pos=len(data) + len(header))
    save("bad-nested-encoded-header.7z", sz.container(data + header + inner_hdr, outer_hdr))
    row("bad-nested-encoded-header.7z", "corrupt", what="encoded header decoding to another encoded header")

    # Counts far beyond what the header bytes can hold.
    def with_header(h):
        return sz.container(data, h)
    save("bad-count-files.7z", with_header(b"\x01\x04" + sz.streams_info([len(data)], [copy], subs) + b"\x05" + sz.num(10**12) + b"\x00\x00"))
    row("bad-count-files.7z", "corrupt", what="file count beyond the header")
    save("bad-count-packs.7z", with_header(b"\x01\x04\x06\x00" + sz.num(2**40) + b"\x09\x01\x00\x00\x00"))
    row("bad-count-packs.7z", "corrupt", what="pack stream count beyond the header")
    save("bad-count-folders.7z", with_header(b"\x01\x04\x06\x00\x01\x09" + sz.num(len(data)) + b"\x00\x07\x0b" + sz.num(2**50) + b"\x00\x00"))
    row("bad-count-folders.7z", "corrupt", what="folder count beyond the header")
    sub_big = b"\x01\x04" + sz.streams_info([len(data)], [copy]).rstrip(b"\x00")
    save("bad-count-substreams.7z", with_header(
        b"\x01\x04\x06\x00\x01\x09" + sz.num(len(data)) + b"\x00\x07\x0b\x01\x00" + copy.encode() + b"\x0c" + sz.num(len(data)) +
        b"\x00\x08\x0d" + sz.num(2**33) + b"\x00\x00\x00"))
    row("bad-count-substreams.7z", "corrupt", what="substream count beyond the header")
    del sub_big

    # A pack stream that no folder reads is no damage.
    crafted_like_7zz("good-crafted-unused-pack-stream.7z", archive([data, b"unused"], [copy], subs), "ok", files,
                     "a pack stream no folder uses")

    # Substream sizes adding up to more than their folder.
    save("bad-substream-sizes.7z", archive(data, [copy], [[(len(data) + 5, 0), (1, 0)]]))
    row("bad-substream-sizes.7z", "corrupt", what="substreams larger than their folder")

    # Duplicate file property records.
    save("bad-duplicate-names.7z", archive(data, [copy], subs, extra=sz.prop(0x11, b"\x00" + "a\0b\0".encode("utf-16-le"))))
    row("bad-duplicate-names.7z", "corrupt", what="two name records")
    dirs = files + [sz.Entry("d", None, is_dir=True)]
    save("bad-duplicate-emptystream.7z", archive(data, [copy], subs, entries=dirs, extra=sz.prop(0x0E, sz.bits([0, 0, 1]))))
    row("bad-duplicate-emptystream.7z", "corrupt", what="two empty-stream records")

    # Bind pairs forming a cycle: coders 1 and 2 feed each other, coder 0 reads the pack stream.
    cyc = sz.Folder([sz.Coder(sz.DELTA, b"\x00"), sz.Coder(sz.DELTA, b"\x00"), sz.Coder(sz.DELTA, b"\x00")],
                    [len(data)] * 3, bind_pairs=[(1, 2), (2, 1)], packed=[0])
    save("bad-bind-cycle.7z", archive(data, [cyc], subs))
    row("bad-bind-cycle.7z", "corrupt", what="bind pairs in a cycle")
    # BCJ2 with two inputs instead of four.
    bcj2 = sz.Folder([sz.Coder(sz.BCJ2, None, nin=2), sz.Coder(sz.COPY)], [len(data), len(data)],
                     bind_pairs=[(0, 1)], packed=[2, 1])
    save("bad-bcj2-streams.7z", archive([data, b"\x00" * 5], [bcj2], subs))
    row("bad-bcj2-streams.7z", "corrupt", what="BCJ2 folder with too few streams")

    # LZMA2 control bytes.
    good2 = sz.raw_lzma2(data)
    for name, stream, what in [
            ("bad-lzma2-control.7z", b"\x03" + good2[1:], "LZMA2 control byte 3"),
            ("bad-lzma2-no-dict-reset.7z", bytes([0xC0]) + good2[1:], "first LZMA2 chunk without dictionary reset"),
            ("bad-lzma2-lclp.7z", good2[:5] + bytes([(0 * 5 + 1) * 9 + 4]) + good2[6:], "LZMA2 lc + lp > 4"),
            ("bad-lzma2-no-end.7z", good2[:-1], "LZMA2 stream without end byte"),
            ("bad-lzma2-chunk-size.7z", good2[:3] + bytes([good2[3], (good2[4] + 1) & 0xFF]) + good2[5:], "LZMA2 packed size off by one")]:
        folder = sz.Folder([sz.Coder(sz.LZMA2, b"\x10")], [len(data)])
        save(name, archive(stream, [folder], subs))
        row(name, "corrupt", what=what)
    # LZMA data cut short while the sizes agree.
    raw = sz.raw_lzma(data)
    folder = sz.Folder([sz.Coder(sz.LZMA, sz.lzma_props(1 << 16))], [len(data)])
    save("bad-lzma-truncated.7z", archive(raw[: len(raw) // 2], [folder], subs))
    row("bad-lzma-truncated.7z", "corrupt", what="LZMA stream cut short")
    # Pack stream declared longer than the file.
    save("bad-pack-size.7z", sz.container(data, b"\x01\x04" + sz.streams_info([len(data) + 10**6], [copy], subs) +
                                          b"\x05" + sz.files_info(files) + b"\x00"))
    row("bad-pack-size.7z", "corrupt", what="pack stream past the end of the archive")
    # A dictionary the memory budget cannot hold: the folder is large and declares 1.5 GiB.
    big = sz.Folder([sz.Coder(sz.LZMA, sz.lzma_props(0x60000000))], [1 << 40])
    # A folder and an empty file come first: they are not created either.
    entries = [sz.Entry("made-first", None, is_dir=True), sz.Entry("empty.txt", b""), sz.Entry("huge.bin", b"x")]
    save("limit-dictionary.7z", archive(raw, [big], [[(1 << 40, 0)]], entries=entries))
    row("limit-dictionary.7z", "memoryLimit", crafted_expect("limit-dictionary", []),
        what="dictionary over the memory limit: nothing is written")
    # A method nobody knows.
    odd = sz.Folder([sz.Coder(bytes([0x7E, 0x01, 0x02]))], [len(data)])
    save("unsupported-unknown-method.7z", archive(data, [odd], subs))
    row("unsupported-unknown-method.7z", "unsupported", what="unknown coder")


def encoded_header_archive(packed, header):
    """The header LZMA2-compressed after the packed data, as 7zz writes it by default."""
    body = sz.raw_lzma2(header, dict_size=1 << 20, preset=1)
    folder = sz.Folder([sz.Coder(sz.LZMA2, bytes([sz.lzma2_prop(1 << 20)]))], [len(header)], crc=sz.crc(header))
    return sz.container(packed + body, b"\x17" + sz.streams_info([len(body)], [folder], pack_pos=len(packed)))


def zero_lzma2_segment(mib):
    """An LZMA2 segment of `mib` MiB of zeros: one 1 MiB chunk that resets the dictionary,
    then the same chunk again with only a state reset (lc = lp = pb = 0, so its bytes do not
    depend on what came before)."""
    raw = sz.raw_lzma2(bytes(1 << 20), dict_size=1 << 16, preset=6, lc=0, lp=0, pb=0)
    assert raw[0] & 0xE0 == 0xE0 and raw[-1] == 0, raw[:6].hex()
    chunk = raw[:-1]
    assert len(chunk) == 6 + (chunk[3] << 8 | chunk[4]) + 1, "one chunk expected"
    again = bytes([0xC0 | (chunk[0] & 0x1F)]) + chunk[1:]
    return chunk + again * (mib - 1)


def hostile_memory():
    """Small archives whose headers declare millions of things, and one whose decoding threads
    cannot get their windows. Each must end with a clean code within the memory budget."""
    # Millions of folders, each with a pack stream: about 5 header bytes per folder.
    n = 12_000_000
    header = (b"\x01\x04\x06" + sz.num(0) + sz.num(n) + b"\x09" + bytes(n) + b"\x00" +
              b"\x07\x0b" + sz.num(n) + b"\x00" + b"\x01\x01\x00" * n + b"\x0c" + bytes(n) + b"\x00" +
              b"\x00\x00")
    save("limit-header-folders.7z", encoded_header_archive(b"", header))
    hostile_row("limit-header-folders.7z", "memoryLimit", 256, None, f"{n} folders in a compressed header")
    # Millions of pack streams of size 0: one header byte each.
    n = 60_000_000
    save("limit-header-packs.7z", encoded_header_archive(b"", b"\x01\x04\x06" + sz.num(0) + sz.num(n) + b"\x09" +
                                                        bytes(n) + b"\x00\x00\x00"))
    hostile_row("limit-header-packs.7z", "memoryLimit", 256, None, f"{n} pack streams in a compressed header")
    # Tens of millions of pack streams and one folder that uses the first: 7zz reads it with
    # about 8 bytes per stream; a budget that twice that would exceed must do.
    n = 67_000_000
    data = b"0123456789"
    copy = sz.Folder([sz.Coder(sz.COPY)], [len(data)])
    header = (b"\x01\x04\x06" + sz.num(0) + sz.num(n) + b"\x09" + sz.num(len(data)) + bytes(n - 1) + b"\x00" +
              b"\x07\x0b\x01\x00" + copy.encode() + b"\x0c" + sz.num(len(data)) + b"\x00\x00" +
              b"\x05" + sz.files_info([sz.Entry("digits.txt", data)]) + b"\x00")
    save("hostile-unused-packs.7z", encoded_header_archive(data, header))
    assert sevenzz_accepts("hostile-unused-packs.7z")
    hostile_row("hostile-unused-packs.7z", "ok", 768, None, f"{n} pack streams, one folder using the first")
    # One folder split into millions of substreams of size 0.
    n = 60_000_000
    data = b"0123456789"
    copy = sz.Folder([sz.Coder(sz.COPY)], [len(data)])
    header = (b"\x01\x04\x06" + sz.num(0) + sz.num(1) + b"\x09" + sz.num(len(data)) + b"\x00" +
              b"\x07\x0b\x01\x00" + copy.encode() + b"\x0c" + sz.num(len(data)) + b"\x00" +
              b"\x08\x0d" + sz.num(n) + b"\x09" + bytes(n - 1) + b"\x00" + b"\x00\x00")
    save("limit-header-substreams.7z", encoded_header_archive(data, header))
    hostile_row("limit-header-substreams.7z", "memoryLimit", 256, None, f"{n} substreams in a compressed header")
    # Millions of empty entries without names: two header bytes and a few bits each.
    n = 20_000_000
    flags = b"\xff" * (n // 8)
    files = (sz.num(n) + sz.prop(0x0E, flags) + sz.prop(0x0F, flags) +
             sz.prop(0x11, b"\x00" + bytes(2 * n)) + b"\x00")
    save("limit-entries-empty.7z", encoded_header_archive(b"", b"\x01\x05" + files + b"\x00"))
    hostile_row("limit-entries-empty.7z", "memoryLimit", 256, None, f"{n} empty entries in a compressed header")
    # A PPMd model of nearly 4 GiB declared for a few bytes: refused before it is allocated.
    text = [sz.Entry("model.txt", b"a small text\n" * 10)]
    ppmd = sz.Folder([sz.Coder(bytes([0x03, 0x04, 0x01]), bytes([6]) + struct.pack("<I", 0xFFFFFFFF - 36))],
                     [len(text[0].data)])
    header = b"\x01\x04" + sz.streams_info([16], [ppmd], [[(len(text[0].data), sz.crc(text[0].data))]]) + \
        b"\x05" + sz.files_info(text) + b"\x00"
    save("limit-ppmd-model.7z", sz.container(bytes(16), header))
    hostile_row("limit-ppmd-model.7z", "memoryLimit", 64, None, "PPMd model of 4 GiB")
    # Two 1 GiB LZMA2 segments of zeros with a 1 GiB dictionary, decoded in parallel under an
    # address space that holds neither window: the threads' failures must reach the reader.
    segment = zero_lzma2_segment(1024)
    stream = segment * 2 + b"\x00"
    folder = sz.Folder([sz.Coder(sz.LZMA2, bytes([36]))], [2 << 30])
    header = b"\x01\x04" + sz.streams_info([len(stream)], [folder]) + b"\x05" + \
        sz.files_info([sz.Entry("zeros.bin", b"\x00")]) + b"\x00"
    save("hostile-lzma2-windows.7z", sz.container(stream, header))
    hostile_row("hostile-lzma2-windows.7z", "memoryLimit", 3072, 1024,
                "two LZMA2 segments whose 1 GiB windows do not fit the address space")
    # 360 MiB of zeros in one LZMA2 segment with a 384 MiB dictionary: a window of nearly the
    # whole 32-bit budget, which a 32-bit process must be able to allocate.
    segment = zero_lzma2_segment(360)
    size = 360 << 20
    crc = 0
    for _ in range(360):
        crc = zlib.crc32(bytes(1 << 20), crc)
    folder = sz.Folder([sz.Coder(sz.LZMA2, bytes([33]))], [size])
    header = b"\x01\x04" + sz.streams_info([len(segment) + 1], [folder], [[(size, crc)]]) + b"\x05" + \
        sz.files_info([sz.Entry("zeros.bin", b"\x00")]) + b"\x00"
    save("good-crafted-big-window.7z", sz.container(segment + b"\x00", header))


def big_payload():
    """About 300 MB of real executables and text, packed by 7zz into several folders (BCJ and
    LZMA2, and LZMA2 alone) whose LZMA2 streams are split into blocks, so that extracting it
    uses every kind of thread: the cancellation tests stop it midway."""
    name = "big-payload-1.7z"  # the number changes whenever the recipe below does
    cached = os.path.join(CACHE, name)
    os.makedirs(CACHE, exist_ok=True)
    with open(os.path.join(CACHE, "lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.exists(cached):
            tree = os.path.join(CACHE, "payload-tree")
            shutil.rmtree(tree, ignore_errors=True)
            os.makedirs(os.path.join(tree, "bin"))
            total = 0
            for n in sorted(os.listdir(WINE_PE)):
                src = os.path.join(WINE_PE, n)
                if total > 280 << 20 or not os.path.isfile(src):
                    continue
                shutil.copyfile(src, os.path.join(tree, "bin", n))
                total += os.path.getsize(src)
            write_tree(tree, {"data/numbers.txt": "".join(f"{i} {i * i}\n" for i in range(1_500_000)).encode()})
            run(["7zz", "a", "-t7z", "-bd", "-y", "-mx1", "-mmt=2", cached + ".part", "."], cwd=tree)
            os.rename(cached + ".part", cached)
            shutil.rmtree(tree)
    try:
        os.link(cached, os.path.join(OUT, "big-payload.7z"))
    except OSError:
        shutil.copyfile(cached, os.path.join(OUT, "big-payload.7z"))


def main():
    if os.path.exists(OUT):
        for dirpath, dirnames, filenames in os.walk(OUT):
            for n in dirnames + filenames:
                p = os.path.join(dirpath, n)
                if not os.path.islink(p):
                    os.chmod(p, 0o755 if os.path.isdir(p) else 0o644)
        shutil.rmtree(OUT)
    os.makedirs(OUT)
    good_7zz()
    methods_and_filters()
    self_extractors()
    nameless_7zz()
    symlinks_7zz()
    stream_ends()
    cancel_methods()
    good_crafted()
    hostile()
    hostile_memory()
    big_payload()
    with open(os.path.join(OUT, "manifest.tsv"), "w", encoding="utf-8") as f:
        f.write("\n".join(rows) + "\n")
    with open(os.path.join(OUT, "hostile.tsv"), "w", encoding="utf-8") as f:
        f.write("\n".join(hostile_rows) + "\n")
    print(f"{len(rows)} fixtures in {OUT}")


if __name__ == "__main__":
    main()
