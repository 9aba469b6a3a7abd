#!/usr/bin/env python3
"""Plans how a product folder is packed as the installer's payload: which files go into which
7z folder (one per branch filter), in which order, and the LZMA2 settings of each folder.

    payload_plan.py FOLDER LISTDIR

Writes one list file per 7z folder into LISTDIR (paths relative to FOLDER, alike next to alike,
the grouping 7-Zip's -mqs packs them in) and prints one line per folder, in the order the
folders are to be packed:

    group LISTFILE FILTER BLOCK_BYTES DICT_BYTES FILES BYTES

FILTER is a 7z method name (BCJ, ARM64, ARM, ARMT, RISCV) or "none".

What the choices stand on (the extraction library's own rules, see 7zcore/README.md):
- Folders are decoded on two lanes when there are two or more, each lane writing its own
  files; the lanes share the budget.
- Within a folder, LZMA2 blocks that start with a dictionary reset are decoded in parallel, one
  thread per block and four at most; each thread holds a window (the smaller of the dictionary
  and its block) and an output queue of 31 MiB, plus 1 MiB for the stream. The folder's files
  are written in order, so a block's thread runs at most its queue ahead of the one being
  written: two blocks of 119 MB in one folder were decoded mostly one after the other.
- The 32-bit build's budget is 384 MiB for the whole archive: headers, bookkeeping per entry
  and every window.
Every block boundary restarts the model: on 240 MB of DLLs, two blocks of 119 MB came out 5.7 %
smaller than four of 59 MB. So the payload is decoded in parallel by its two lanes: a folder
that holds more than half of it is cut in two folders that take equally long to decode (at a
file's end, in the order above, weighed by a fast packing of the files: decoding time follows
the packed bytes), and each folder is one block when a lane's share of the budget holds it. A folder too
large for that gets the fewest equal blocks that still decode in parallel within the share:
two (two threads), else a multiple of four (four threads).
"""
import lzma
import math
import os
import sys

MIB = 1 << 20
BUDGET_32BIT = 384 * MIB
THREADS_PER_STREAM = 4
QUEUE_PER_THREAD = 31 * MIB
STREAM_OVERHEAD = MIB
# Headers, names and the bookkeeping per entry are charged before the windows; this keeps
# room for them and for the fixed costs of each coder (BCJ's prefetch blocks among them).
FIXED_RESERVE = 8 * MIB
RESERVE_PER_FILE = 4096
# Below this a block restarts the model too often for what parallel decoding could gain (the
# library does not split streams smaller than 8 MiB at all).
MIN_BLOCK = MIB
# The share of the payload that other folders may hold before they stop joining the big one.
SMALL_SHARE = 0.05
# A folder smaller than this is decoded in a moment: it is not cut in two for the second lane
# (the library does not split streams under 8 MiB either).
SPLIT_MIN = 16 * MIB

# Machine field of a PE file header -> kind; e_machine of an ELF header -> kind.
PE_MACHINES = {0x014C: "x86", 0x8664: "x64", 0xAA64: "arm64", 0x01C0: "arm", 0x01C2: "armt", 0x01C4: "armt",
               0x5064: "riscv", 0x5032: "riscv"}
ELF_MACHINES = {3: "x86", 62: "x64", 183: "arm64", 40: "arm", 243: "riscv"}
# The branch filter that suits each kind of code. x86 and x64 code share BCJ: both call and
# jump with 32-bit relative displacements.
FILTERS = {"x86": "BCJ", "x64": "BCJ", "arm64": "ARM64", "arm": "ARM", "armt": "ARMT", "riscv": "RISCV",
           "data": "none"}
# Folders are packed in this order.
KIND_ORDER = ["x86", "x64", "arm64", "arm", "armt", "riscv", "data"]


def kind_of(head):
    """The kind of code a file holds, from its first bytes (at least 64, more for a PE)."""
    if head[:4] == b"\x7fELF" and len(head) >= 20:
        little = head[5] == 1
        machine = int.from_bytes(head[18:20], "little" if little else "big")
        return ELF_MACHINES.get(machine, "data")
    if head[:2] == b"MZ" and len(head) >= 64:
        pe = int.from_bytes(head[60:64], "little")
        if pe + 6 <= len(head) and head[pe:pe + 4] == b"PE\0\0":
            return PE_MACHINES.get(int.from_bytes(head[pe + 4:pe + 6], "little"), "data")
    return "data"


def read_kind(path):
    with open(path, "rb") as f:
        head = f.read(4096)
    return kind_of(head)


def largest_block(lanes, file_count, threads):
    """The largest block whose parallel decoding on `threads` threads fits one lane's share of
    the 32-bit budget."""
    share = (BUDGET_32BIT - FIXED_RESERVE - RESERVE_PER_FILE * file_count) // lanes
    per_thread = (share - STREAM_OVERHEAD) // threads - QUEUE_PER_THREAD
    return max(MIN_BLOCK, per_thread // MIB * MIB)


def block_counts():
    """The block counts tried, fewest first: two, then multiples of four."""
    yield 2
    count = 4
    while True:
        yield count
        count += THREADS_PER_STREAM


def block_size(total, lanes, file_count):
    """Equal blocks, as few as decode in parallel within the budget (whole 64 KiB units)."""
    for count in block_counts():
        block = math.ceil(total / count / 65536) * 65536
        if block <= MIN_BLOCK:
            return MIN_BLOCK
        if block <= largest_block(lanes, file_count, min(count, THREADS_PER_STREAM)):
            return block


def lzma2_dictionary(block):
    """The smallest dictionary LZMA2 can state, (2 or 3) << n, that holds a whole block."""
    n = 12
    while True:
        for size in (2 << n, 3 << n):
            if size >= block:
                return size
        n += 1


def sort_key(entry):
    """Alike next to alike: by extension, then by name, then by folder, so that one library's
    builds for two machines lie side by side (7-Zip's -mqs packs in this grouping). Measured on
    64 MB of x86 and x64 DLLs in two folders, in 16 MB blocks: 4.4 % smaller than folder by
    folder, where the two builds of a library land in different blocks."""
    rel = entry[0]
    folder, name = os.path.split(rel)
    stem, ext = os.path.splitext(name.lower())
    return (ext, stem, folder.lower(), rel)


def merge_small_groups(by_filter, order, file_count):
    """A second folder halves the budget of each decoding lane, and with it the largest block
    of the big folder. When the other folders are small beside it (at most SMALL_SHARE of the
    payload) and the big folder would get smaller blocks for them, they join it, under its
    filter: their own filter would gain less than the smaller blocks cost."""
    if len(order) < 2:
        return order
    sizes = {f: sum(e[1] for e in by_filter[f]) for f in order}
    main = max(order, key=lambda f: sizes[f])
    total = sum(sizes.values())
    rest = total - sizes[main]
    one_lane = block_size(sizes[main], 1, file_count)
    two_lanes = block_size(sizes[main], 2, file_count)
    if two_lanes >= one_lane or rest > total * SMALL_SHARE:
        return order
    for f in order:
        if f != main:
            by_filter[main].extend(by_filter.pop(f))
    by_filter[main].sort(key=sort_key)
    return [main]


def one_block(total, lanes, file_count):
    """Whether a folder of `total` bytes decodes as one block within a lane's share."""
    share = (BUDGET_32BIT - FIXED_RESERVE - RESERVE_PER_FILE * file_count) // lanes
    return total <= share - STREAM_OVERHEAD


def cut_in_two(files, weights):
    """The files cut at the end of the file nearest half their weight, both parts non-empty;
    None for a single file. Weights of nothing count files."""
    if len(files) < 2:
        return None
    if not sum(weights):
        weights = [1] * len(files)
    total = sum(weights)
    done = 0
    for i, w in enumerate(weights[:-1]):
        if done + w / 2 >= total / 2:
            return files[:max(i, 1)], files[max(i, 1):]
        done += w
    return files[:-1], files[-1:]


def sizes_as_weights(files):
    return [e[1] for e in files]


def packed_weights(folder, filter_name):
    """A weigher for plan(): what each file adds to a fast LZMA2 stream of the files in order
    (BCJ before it for x86 and x64 code). Decoding time follows the packed bytes, not the
    unpacked ones: two halves of 125 MB of DLLs packed to 18.8 MB and 9.9 MB and took 1.30 s
    and 0.65 s to decode. Per-file ratios do not tell it, as a library's two builds side by
    side pack against each other."""
    def weigh(files):
        chain = [{"id": lzma.FILTER_X86}] if filter_name == "BCJ" else []
        chain.append({"id": lzma.FILTER_LZMA2, "preset": 1, "dict_size": 64 * MIB})
        packer = lzma.LZMACompressor(format=lzma.FORMAT_RAW, filters=chain)
        weights = []
        for rel, _, _ in files:
            with open(os.path.join(folder, rel), "rb") as f:
                weights.append(len(packer.compress(f.read())))
        weights[-1] += len(packer.flush())
        return weights
    return weigh


def plan(entries, weigher=lambda f: sizes_as_weights):
    """entries: (relative path, size, kind). Returns groups of dict(filter, files, bytes,
    block, dictionary), in packing order. weigher(filter) gives what weighs the files of a
    folder that is cut in two (a list of weights for a list of entries): their sizes unless
    told otherwise."""
    by_filter = {}
    for e in sorted(entries, key=sort_key):
        by_filter.setdefault(FILTERS[e[2]], []).append(e)
    order = []
    for kind in KIND_ORDER:
        f = FILTERS[kind]
        if f in by_filter and f not in order:
            order.append(f)
    order = merge_small_groups(by_filter, order, len(entries))
    folders = [(f, by_filter[f]) for f in order]
    # A folder that holds more than half the payload would leave the second lane idle: it is
    # cut in two, the first part packed first and the second last, so that the lanes, which
    # take folders from both ends, start on the two parts.
    sizes = [sum(e[1] for e in files) for _, files in folders]
    largest = max(range(len(folders)), key=lambda i: sizes[i])
    if sizes[largest] * 2 > sum(sizes) and sizes[largest] >= SPLIT_MIN:
        f, files = folders[largest]
        parts = cut_in_two(files, weigher(f)(files))
        if parts:
            folders.pop(largest)
            folders = [(f, parts[0])] + folders + [(f, parts[1])]
    lanes = 2 if len(folders) >= 2 else 1
    groups = []
    for f, files in folders:
        total = sum(e[1] for e in files)
        if one_block(total, lanes, len(entries)):
            block = max(MIN_BLOCK, math.ceil(total / 65536) * 65536)
        else:
            block = block_size(total, lanes, len(entries))
        groups.append({"filter": f, "files": [e[0] for e in files], "bytes": total, "block": block,
                       "dictionary": lzma2_dictionary(block)})
    return groups


def scan(folder):
    entries = []
    for dirpath, dirnames, names in os.walk(folder):
        dirnames.sort()
        for n in names:
            p = os.path.join(dirpath, n)
            if os.path.islink(p) or not os.path.isfile(p):
                continue
            rel = os.path.relpath(p, folder).replace(os.sep, "/")
            entries.append((rel, os.path.getsize(p), read_kind(p)))
    return entries


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 1
    folder, listdir = sys.argv[1], sys.argv[2]
    entries = scan(folder)
    if not entries:
        print("payload_plan: no files in " + folder, file=sys.stderr)
        return 1
    os.makedirs(listdir, exist_ok=True)
    for i, g in enumerate(plan(entries, lambda f: packed_weights(folder, f))):
        listfile = os.path.join(listdir, "group-%d.lst" % i)
        with open(listfile, "w", encoding="utf-8") as f:
            f.write("".join(p + "\n" for p in g["files"]))
        print("group %s %s %d %d %d %d" % (listfile, g["filter"], g["block"], g["dictionary"], len(g["files"]),
                                           g["bytes"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
