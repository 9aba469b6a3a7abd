// The install record: what one installation put on the machine, written into the install
// folder at the end of a successful run and read back by the uninstaller. The record is outside
// input for its reader (anyone may edit the file), so reading checks its version, its checksum
// and every path: files and folders must lie inside the install folder, links inside the shell
// folder they name, and the registry entry is one of a fixed set of places.
//
// The file is UTF-8 text, one item per line, each line ended by "\n":
//   VXREC 1                         the magic and the format version
//   entry machine-wow6432           where the uninstall entry went: none, machine, machine-wow6432, user
//   parents 2                       levels above the install folder the installer created
//   folder sounds                   a folder inside the install folder
//   file sounds\start.wav           a file inside the install folder
//   menu common-programs Ostrel     a Programs-menu folder the installer created
//   link desktop Ostrel.lnk         a link inside a shell folder: desktop, common-programs, user-programs
//   crc 1A2B3C4D                    CRC-32 of every byte before this line; the last line
// Pure code: no Win32, so that the reader can be tried on any bytes.
#pragma once

#include "PathRules.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Where the uninstall entry was written; the reader never takes a key path from the file.
enum class RecordEntry
{
    None,            // no entry was written
    Machine,         // HKEY_LOCAL_MACHINE, the native Uninstall key
    MachineWow6432,  // HKEY_LOCAL_MACHINE, below Wow6432Node (a 32-bit installer on 64-bit Windows)
    CurrentUser,     // HKEY_CURRENT_USER
};

// The shell folder a link or menu folder lies in.
enum class ShellPlace
{
    Desktop,         // the user's desktop
    CommonPrograms,  // the all-users Programs menu
    UserPrograms,    // the user's own Programs menu
};

struct RecordLink
{
    ShellPlace place = ShellPlace::Desktop;
    std::wstring path;  // relative to the place's folder
    bool operator==(const RecordLink& o) const { return place == o.place && path == o.path; }
};

struct InstallRecord
{
    RecordEntry entry = RecordEntry::None;
    int createdParents = 0;              // 0..kMaxRecordParents
    std::vector<std::wstring> folders;   // relative to the install folder, outermost first
    std::vector<std::wstring> files;     // relative to the install folder
    std::vector<RecordLink> menuFolders;
    std::vector<RecordLink> links;
};

const int kRecordVersion = 1;
const size_t kMaxRecordBytes = 16u * 1024 * 1024;
extern const wchar_t kRecordFileName[];   // the record's name inside the install folder

enum class RecordStatus
{
    Ok,
    TooLarge,            // larger than kMaxRecordBytes
    NotARecord,          // no "VXREC" magic
    UnsupportedVersion,  // a version this reader does not know
    Damaged,             // a line that cannot be read, a missing or wrong checksum, bad UTF-8
    PathOutside,         // a path that is absolute, climbs out, or names a device or stream
};

struct RecordReadResult
{
    RecordStatus status = RecordStatus::Damaged;
    size_t line = 0;      // the 1-based line at fault, 0 when the whole file is
    InstallRecord record; // complete only when status is Ok
};

// IsConfinedRelativePath (PathRules.h) on a whole string.
bool IsConfinedRelativePath(const std::wstring& path);

std::string WriteInstallRecord(const InstallRecord& record);
RecordReadResult ReadInstallRecord(const char* data, size_t size);

// `base` with every folder, file, menu folder and link of `more` it does not hold yet (a second
// installation over the first): the larger parent count is kept, and the entry of `more` unless
// it wrote none.
InstallRecord MergeInstallRecords(const InstallRecord& base, const InstallRecord& more);

uint32_t RecordCrc32(const char* data, size_t size);
