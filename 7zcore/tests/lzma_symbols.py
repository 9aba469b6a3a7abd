"""An LZMA encoder that writes the symbols it is told, not the ones a match finder would choose:
for streams that hold what real encoders seldom write (a literal equal to the byte at the last
distance, every kind of repeated match back to back), checked against 7zz when the fixture is made.
"""
import random
from collections import defaultdict

TOP = 1 << 24


class RangeEncoder:
    def __init__(self):
        self.low, self.range, self.cache, self.cache_size = 0, 0xFFFFFFFF, 0, 1
        self.out = bytearray()
        self.probs = defaultdict(lambda: 1024)

    def _shift_low(self):
        if (self.low & 0xFFFFFFFF) < 0xFF000000 or self.low >> 32:
            carry, temp = self.low >> 32, self.cache
            while True:
                self.out.append((temp + carry) & 0xFF)
                temp = 0xFF
                self.cache_size -= 1
                if self.cache_size == 0:
                    break
            self.cache = (self.low >> 24) & 0xFF
        self.cache_size += 1
        self.low = (self.low & 0x00FFFFFF) << 8

    def _normalize(self):
        while self.range < TOP:
            self.range <<= 8
            self._shift_low()

    def bit(self, key, bit):
        p = self.probs[key]
        bound = (self.range >> 11) * p
        if bit:
            self.low += bound
            self.range -= bound
            self.probs[key] = p - (p >> 5)
        else:
            self.range = bound
            self.probs[key] = p + ((2048 - p) >> 5)
        self._normalize()

    def direct(self, value, count):
        for i in reversed(range(count)):
            self.range >>= 1
            if (value >> i) & 1:
                self.low += self.range
            self._normalize()

    def tree(self, key, value, bits):
        m = 1
        for i in reversed(range(bits)):
            b = (value >> i) & 1
            self.bit((key, m), b)
            m = m << 1 | b

    def reverse_tree(self, key, value, bits):
        m = 1
        for _ in range(bits):
            b = value & 1
            value >>= 1
            self.bit((key, m), b)
            m = m << 1 | b

    def finish(self):
        for _ in range(5):
            self._shift_low()
        return bytes(self.out)


class SymbolWriter:
    """Writes literals and matches; `data` holds the bytes they stand for."""

    def __init__(self, lc=3, lp=0, pb=2):
        self.rc = RangeEncoder()
        self.lc, self.lp_mask, self.pb_mask = lc, (1 << lp) - 1, (1 << pb) - 1
        self.state, self.reps = 0, [0, 0, 0, 0]
        self.data = bytearray()

    def _pos_state(self):
        return len(self.data) & self.pb_mask

    def literal(self, byte):
        rc, pos = self.rc, len(self.data)
        rc.bit(("isMatch", self.state, self._pos_state()), 0)
        prev = self.data[-1] if self.data else 0
        ctx = ("lit", ((pos & self.lp_mask) << self.lc) + (prev >> (8 - self.lc)))
        if self.state < 7:
            rc.tree(ctx, byte, 8)
        else:
            # Matched: the byte at the last distance picks the probabilities while the bits agree.
            match, offs, symbol = self.data[pos - self.reps[0] - 1], 0x100, byte | 0x100
            while symbol < 0x10000:
                match <<= 1
                rc.bit((ctx, offs + (match & offs) + (symbol >> 8)), (symbol >> 7) & 1)
                symbol <<= 1
                offs &= ~(match ^ symbol)
        self.data.append(byte)
        self.state = 0 if self.state < 4 else (self.state - 3 if self.state < 10 else self.state - 6)

    def _length(self, coder, length):
        rc, ps, n = self.rc, self._pos_state(), length - 2
        if n < 8:
            rc.bit((coder, "choice"), 0)
            rc.tree((coder, "low", ps), n, 3)
        elif n < 16:
            rc.bit((coder, "choice"), 1)
            rc.bit((coder, "choice2"), 0)
            rc.tree((coder, "mid", ps), n - 8, 3)
        else:
            rc.bit((coder, "choice"), 1)
            rc.bit((coder, "choice2"), 1)
            rc.tree((coder, "high"), n - 16, 8)

    def _copy(self, dist, length):
        for _ in range(length):
            self.data.append(self.data[-dist - 1])

    def match(self, dist, length):
        """A new match: `dist` is the distance minus one."""
        rc = self.rc
        rc.bit(("isMatch", self.state, self._pos_state()), 1)
        rc.bit(("isRep", self.state), 0)
        self._length("len", length)
        if dist < 4:
            slot = dist
        else:
            high = dist.bit_length() - 1
            slot = 2 * high + ((dist >> (high - 1)) & 1)
        rc.tree(("slot", min(length - 2, 3)), slot, 6)
        if slot >= 4:
            footer = (slot >> 1) - 1
            base = (2 | (slot & 1)) << footer
            if slot < 14:
                rc.reverse_tree(("special", base - slot), dist - base, footer)
            else:
                rc.direct((dist - base) >> 4, footer - 4)
                rc.reverse_tree("align", (dist - base) & 15, 4)
        self.reps = [dist] + self.reps[:3]
        self.state = 7 if self.state < 7 else 10
        self._copy(dist, length)

    def short_rep(self):
        rc = self.rc
        rc.bit(("isMatch", self.state, self._pos_state()), 1)
        rc.bit(("isRep", self.state), 1)
        rc.bit(("isRepG0", self.state), 0)
        rc.bit(("isRep0Long", self.state, self._pos_state()), 0)
        self.state = 9 if self.state < 7 else 11
        self._copy(self.reps[0], 1)

    def rep(self, which, length):
        """A match at the `which`th last distance (0..3)."""
        rc = self.rc
        rc.bit(("isMatch", self.state, self._pos_state()), 1)
        rc.bit(("isRep", self.state), 1)
        rc.bit(("isRepG0", self.state), which != 0)
        if which == 0:
            rc.bit(("isRep0Long", self.state, self._pos_state()), 1)
        else:
            rc.bit(("isRepG1", self.state), which != 1)
            if which != 1:
                rc.bit(("isRepG2", self.state), which != 2)
        dist = self.reps[which]
        self.reps = [dist] + self.reps[:which] + self.reps[which + 1:]
        self._length("repLen", length)
        self.state = 8 if self.state < 7 else 11
        self._copy(dist, length)

    def finish(self):
        return self.rc.finish()


def every_symbol_kind(seed, count, lc=3, lp=0, pb=2):
    """A stream of `count` symbols of every kind, many of them the rare ones: literals equal to
    the byte at the last distance (each bit agrees), or differing only in their last bits.
    Returns (packed stream, the bytes it stands for)."""
    rnd = random.Random(seed)
    w = SymbolWriter(lc, lp, pb)
    for b in b"every kind of LZMA symbol: ":
        w.literal(b)
    for _ in range(count):
        pos, kind = len(w.data), rnd.randrange(8)
        if kind <= 2 and w.state >= 7:
            match = w.data[pos - w.reps[0] - 1]
            w.literal([match, match ^ (1 << rnd.randrange(3)), rnd.randrange(256)][kind])
        elif kind <= 2:
            w.literal(rnd.randrange(256))
        elif kind == 3:
            w.short_rep()
        elif kind == 4 and all(r < pos for r in w.reps):
            w.rep(rnd.randrange(4), rnd.choice([2, 3, 9, 17, rnd.randrange(2, 274)]))
        else:
            w.match(rnd.randrange(min(pos, 70_000)), rnd.choice([2, 5, 10, 18, 273, rnd.randrange(2, 274)]))
    return w.finish(), bytes(w.data)
