#!/usr/bin/env python3
"""Tests of payload_plan.py: the kind of code read from file headers, the block size within the
32-bit build's memory budget, and which files share a 7z folder.

    test_payload_plan.py
"""
import math
import os
import shutil
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import payload_plan as pp  # noqa: E402

MIB = 1 << 20


def pe(machine, e_lfanew=0x80, length=0x200):
    """An MZ stub whose PE header, at e_lfanew, names `machine`."""
    data = bytearray(length)
    data[0:2] = b"MZ"
    data[60:64] = struct.pack("<I", e_lfanew)
    if e_lfanew + 6 <= length:
        data[e_lfanew:e_lfanew + 4] = b"PE\0\0"
        data[e_lfanew + 4:e_lfanew + 6] = struct.pack("<H", machine)
    return bytes(data)


def elf(machine, big_endian=False, bits=64):
    data = bytearray(64)
    data[0:4] = b"\x7fELF"
    data[4] = 2 if bits == 64 else 1
    data[5] = 2 if big_endian else 1
    data[18:20] = struct.pack(">H" if big_endian else "<H", machine)
    return bytes(data)


class KindOf(unittest.TestCase):
    def test_headers(self):
        rows = [
            ("PE x86", pe(0x014C), "x86"),
            ("PE x64", pe(0x8664), "x64"),
            ("PE ARM64", pe(0xAA64), "arm64"),
            ("PE ARM", pe(0x01C0), "arm"),
            ("PE Thumb-2", pe(0x01C4), "armt"),
            ("PE IA-64, no filter of ours", pe(0x0200), "data"),
            ("MZ whose PE header lies past what was read", pe(0x014C, e_lfanew=0x1000, length=0x200), "data"),
            ("MZ without a PE signature", b"MZ" + bytes(200), "data"),
            ("MZ too short for e_lfanew", b"MZ\x90\x00", "data"),
            ("ELF i386", elf(3, bits=32), "x86"),
            ("ELF x86-64", elf(62), "x64"),
            ("ELF AArch64", elf(183), "arm64"),
            ("ELF RISC-V", elf(243), "riscv"),
            ("ELF PowerPC, big-endian", elf(20, big_endian=True, bits=32), "data"),
            ("ELF x86-64 read as big-endian is not x86-64", elf(62 << 8, big_endian=True), "data"),
            ("text", b"readme: Ostrel\r\n" * 10, "data"),
            ("empty", b"", "data"),
        ]
        for what, head, kind in rows:
            with self.subTest(what):
                self.assertEqual(pp.kind_of(head), kind)


class Blocks(unittest.TestCase):
    def need(self, block, lanes, files, threads):
        """What the library charges to decode one folder's blocks on `threads` threads, plus the
        room kept for headers and entries, times the lanes sharing the budget."""
        per_lane = threads * (block + pp.QUEUE_PER_THREAD) + pp.STREAM_OVERHEAD
        return lanes * per_lane + pp.FIXED_RESERVE + pp.RESERVE_PER_FILE * files

    def test_largest_block_fits_the_32bit_budget_and_a_mebibyte_more_does_not(self):
        for lanes in (1, 2):
            for files in (1, 228, 20000):
                for threads in (2, 3, 4):
                    with self.subTest(lanes=lanes, files=files, threads=threads):
                        largest = pp.largest_block(lanes, files, threads)
                        self.assertEqual(largest % MIB, 0)
                        self.assertLessEqual(self.need(largest, lanes, files, threads), pp.BUDGET_32BIT)
                        self.assertGreater(self.need(largest + MIB, lanes, files, threads), pp.BUDGET_32BIT)

    def test_fewest_equal_blocks_that_decode_in_parallel_within_the_budget(self):
        rows = [(1, 1), (3 * MIB, 1), (9 * MIB + 7, 1), (200 * MIB, 1), (240 * 10**6, 1), (247 * MIB, 1),
                (400 * MIB, 1), (2000 * MIB, 1), (200 * MIB, 2)]
        for total, lanes in rows:
            with self.subTest(total=total, lanes=lanes):
                block = pp.block_size(total, lanes, 100)
                count = math.ceil(total / block)
                self.assertGreaterEqual(block, pp.MIN_BLOCK)
                self.assertEqual(block % 65536, 0)
                if block == pp.MIN_BLOCK:
                    continue
                # Two blocks, or a multiple of four, equal to within a 64 KiB unit each.
                self.assertTrue(count == 2 or count % 4 == 0, count)
                self.assertLess(count * block - total, count * 65536)
                threads = min(count, 4)
                self.assertLessEqual(self.need(block, lanes, 100, threads), pp.BUDGET_32BIT)
                # The next fewer count would need blocks above the largest that fit (the test
                # above holds that one to the budget).
                fewer = 2 if count == 4 else count - 4
                if count > 2:
                    wider = math.ceil(total / fewer / 65536) * 65536
                    self.assertGreater(wider, pp.largest_block(lanes, 100, min(fewer, 4)))

    def test_dictionary_is_the_smallest_lzma2_size_holding_a_block(self):
        rows = [(1, 8192), (8192, 8192), (8193, 12288), (MIB, MIB), (MIB + 1, 3 * MIB // 2),
                (61800448, 64 * MIB), (96 * MIB, 96 * MIB)]
        for block, dictionary in rows:
            with self.subTest(block=block):
                self.assertEqual(pp.lzma2_dictionary(block), dictionary)


class Plan(unittest.TestCase):
    def groups(self, entries):
        return [(g["filter"], g["files"]) for g in pp.plan(entries)]

    def test_each_kind_of_code_gets_its_filter_when_the_folders_cost_no_block_size(self):
        entries = [("app/arm.dll", 3 * MIB, "arm64"), ("app/a.dll", 4 * MIB, "x86"), ("readme.txt", 2 * MIB, "data"),
                   ("app/b.dll", 4 * MIB, "x64")]
        self.assertEqual(self.groups(entries), [("BCJ", ["app/a.dll", "app/b.dll"]), ("ARM64", ["app/arm.dll"]),
                                                ("none", ["readme.txt"])])

    def test_little_data_beside_much_code_joins_its_folder_cut_in_two_for_the_lanes(self):
        entries = [("bin/%03d.dll" % i, 2 * MIB, "x64") for i in range(120)] + [("data/sound.wav", 3 * MIB, "data")]
        groups = pp.plan(entries)
        self.assertEqual([g["filter"] for g in groups], ["BCJ", "BCJ"])
        self.assertEqual(sorted(sum((g["files"] for g in groups), [])), sorted(e[0] for e in entries))
        # Halves at a file's end, apart by less than the largest file; one block each.
        self.assertLessEqual(abs(groups[0]["bytes"] - groups[1]["bytes"]), 3 * MIB)
        for g in groups:
            self.assertGreaterEqual(g["block"], g["bytes"])
            self.assertTrue(pp.one_block(g["bytes"], 2, 121))

    def test_much_data_beside_much_code_keeps_a_folder_of_its_own_between_the_halves(self):
        entries = [("bin/%03d.dll" % i, 2 * MIB, "x64") for i in range(120)] + [("data/video.bin", 60 * MIB, "data")]
        groups = pp.plan(entries)
        self.assertEqual([(g["filter"], g["bytes"]) for g in groups], [("BCJ", 120 * MIB), ("none", 60 * MIB),
                                                                      ("BCJ", 120 * MIB)])
        self.assertEqual(groups[0]["files"][-1], "bin/059.dll")
        for g in groups:
            self.assertEqual(g["block"], g["bytes"])

    def test_what_is_not_cut(self):
        rows = [
            ("one file", [("a.bin", 200 * MIB, "data")], [200 * MIB]),
            ("a small payload", [("a.dll", 6 * MIB, "x86"), ("b.dll", 6 * MIB, "x86")], [12 * MIB]),
            ("no folder above half", [("a.dll", 40 * MIB, "x86"), ("b.bin", 40 * MIB, "data")], [40 * MIB, 40 * MIB]),
        ]
        for what, entries, sizes in rows:
            with self.subTest(what):
                self.assertEqual([g["bytes"] for g in pp.plan(entries)], sizes)

    def test_halves_beyond_a_lanes_share_get_blocks_that_decode_in_parallel(self):
        entries = [("bin/%03d.dll" % i, 4 * MIB, "x64") for i in range(150)]
        groups = pp.plan(entries)
        self.assertEqual([g["bytes"] for g in groups], [300 * MIB, 300 * MIB])
        self.assertFalse(pp.one_block(300 * MIB, 2, 150))
        for g in groups:
            self.assertEqual(g["block"], pp.block_size(300 * MIB, 2, 150))

    def test_cut_where_the_weights_are_halved(self):
        files = [("a", 1), ("b", 1), ("c", 1), ("d", 1)]
        rows = [([1, 1, 1, 1], 2), ([10, 1, 1, 1], 1), ([1, 1, 1, 10], 3), ([0, 0, 0, 0], 2), ([1, 5, 1, 1], 2), ([1, 7, 1, 1], 2), ([7, 1, 1, 1], 1)]
        for weights, at in rows:
            with self.subTest(weights=weights):
                self.assertEqual(pp.cut_in_two(files, weights), (files[:at], files[at:]))
        self.assertIsNone(pp.cut_in_two(files[:1], [5]))

    def test_packed_bytes_weigh_the_halves(self):
        """Files that pack to nothing and files that do not pack at all, of one size: cut by size
        the two kinds part, weighed by a real packing the second part holds one file."""
        folder = tempfile.mkdtemp(prefix="payload-plan-")
        try:
            entries = []
            for name, data in (("a.dll", bytes(MIB)), ("b.dll", bytes(MIB)), ("c.dll", os.urandom(MIB)),
                               ("d.dll", os.urandom(MIB))):
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(data)
                entries.append((name, MIB, "x86"))
            weights = pp.packed_weights(folder, "BCJ")(entries)
            self.assertLess(weights[0] + weights[1], MIB // 100)
            self.assertGreater(weights[2] + weights[3], 2 * MIB * 0.95)
            self.assertEqual(pp.cut_in_two(entries, pp.sizes_as_weights(entries))[1], entries[2:])
            self.assertEqual(pp.cut_in_two(entries, weights)[1], entries[3:])
        finally:
            shutil.rmtree(folder)

    def test_alike_next_to_alike(self):
        entries = [("bin64/zlib.dll", 10, "x64"), ("bin32/zlib.dll", 10, "x86"), ("bin32/a.exe", 10, "x86"),
                   ("bin64/a.dll", 10, "x64"), ("bin32/a.dll", 10, "x86")]
        self.assertEqual(self.groups(entries)[0][1],
                         ["bin32/a.dll", "bin64/a.dll", "bin32/zlib.dll", "bin64/zlib.dll", "bin32/a.exe"])


if __name__ == "__main__":
    unittest.main()
