"""What each build of the installer must do on 64-bit Windows, in one place for every journey.

The journeys always run in a 64-bit prefix. The 32-bit build, the one users download, runs there
under WOW64: its program files folder is the x86 one and its machine-wide registry writes land in
the 32-bit view, which a 64-bit reader sees below SOFTWARE\\Wow6432Node. The 64-bit build runs
natively. Which build a journey drives is read from the installer in the distribution folder.
"""

import struct
from typing import NamedTuple, Optional

UNINSTALL = "Microsoft\\Windows\\CurrentVersion\\Uninstall"


class Build(NamedTuple):
    arch: str                 # "x86" or "x64": the machine of the build's programs, which picks the Wine loader
    wow64: bool               # runs under WOW64 in the 64-bit prefix
    program_files: str        # the program files folder the build's programs see
    uninstall_root: str       # where a 64-bit reader finds the uninstall entries the build writes
    foreign_uninstall_root: Optional[str]  # the other view, where nothing of the build may appear


BUILDS = {
    "x86": Build("x86", True, "C:\\Program Files (x86)", "HKLM\\SOFTWARE\\Wow6432Node\\" + UNINSTALL,
                 "HKLM\\SOFTWARE\\" + UNINSTALL),
    "x64": Build("x64", False, "C:\\Program Files", "HKLM\\SOFTWARE\\" + UNINSTALL, None),
}

MACHINES = {0x14C: "x86", 0x8664: "x64"}


def pe_arch(path):
    """x86 or x64, from the Machine field of a PE file's COFF header."""
    with open(path, "rb") as f:
        head = f.read(4096)
    if head[:2] != b"MZ" or len(head) < 64:
        raise ValueError("%s is not a Windows program" % path)
    pe, = struct.unpack_from("<I", head, 60)
    if pe + 6 > len(head) or head[pe:pe + 4] != b"PE\0\0":
        raise ValueError("%s has no PE header" % path)
    machine, = struct.unpack_from("<H", head, pe + 4)
    if machine not in MACHINES:
        raise ValueError("%s is built for machine 0x%x" % (path, machine))
    return MACHINES[machine]


def of_program(path):
    """The expectations of the build that made the program at `path`."""
    return BUILDS[pe_arch(path)]
