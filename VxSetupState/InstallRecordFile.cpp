/*
 * Connects the install record to the disk and the shell. RecordOfJournal builds a record from a
 * run's journal items, turning install-folder paths into relative ones and link paths into a shell
 * place plus a relative path. WriteInstallRecordFile merges it into any readable earlier record in
 * the same folder and replaces the file through a temporary and a rename. ReadInstallRecordFile
 * reads the file with a size cap and hands the bytes to ReadInstallRecord. Shell folders are found
 * through SHGetFolderPathW, and callers pass that lookup in as a function.
 */
#include "InstallRecordFile.h"

#include "JournalRecovery.h"
#include "SetupPaths.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <string>

using namespace Lomar;

namespace {
bool ReadWholeFile(const CUIString& path, std::string* bytes, bool* missing)
{
    *missing = false;
    // `missing` becomes true only for file-not-found or path-not-found. Other open failures, such
    // as access denied, return false with missing false.
    HANDLE file = CreateFileW(ExtendedPath(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        DWORD error = GetLastError();
        *missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return false;
    }
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(file, &size) != FALSE;
    // One byte over the limit is enough for the reader to refuse it.
    LONGLONG want = ok ? (size.QuadPart > LONGLONG(kMaxRecordBytes) ? LONGLONG(kMaxRecordBytes) + 1 : size.QuadPart) : 0;
    bytes->assign(size_t(want), '\0');
    DWORD got = 0;
    // One ReadFile of the whole length; a short read is a failure. An empty file returns true with
    // no bytes, which the reader refuses as not a record.
    if (ok && want > 0) ok = ReadFile(file, &(*bytes)[0], DWORD(want), &got, nullptr) && got == DWORD(want);
    CloseHandle(file);
    return ok;
}
} // namespace

CUIString ShellPlaceFolder(ShellPlace place)
{
    int csidl = place == ShellPlace::Desktop          ? CSIDL_DESKTOPDIRECTORY
                : place == ShellPlace::CommonPrograms ? CSIDL_COMMON_PROGRAMS
                                                      : CSIDL_PROGRAMS;
    wchar_t buffer[MAX_PATH] = {};
    // An empty result makes ShellPlaceOf skip that place.
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer))) return CUIString();
    return CUIString(buffer);
}

bool ShellPlaceOf(const CUIString& path, RecordLink* out, CUIString (*placeFolder)(ShellPlace))
{
    // Places are tried in this order and the first folder that holds the path as a confined
    // relative path wins.
    for (ShellPlace place : {ShellPlace::Desktop, ShellPlace::CommonPrograms, ShellPlace::UserPrograms})
    {
        const CUIString folder = placeFolder(place);
        if (folder.is_empty()) continue;
        std::wstring rel = RelativeTo(folder, path);
        if (IsConfinedRelativePath(rel))
        {
            *out = RecordLink{place, rel};
            return true;
        }
    }
    return false;
}

InstallRecord RecordOfJournal(const CUIString& installDir, const std::vector<JournalItem>& items,
                              UninstallEntryPlace entry, bool wow64, CUIString (*placeFolder)(ShellPlace))
{
    InstallRecord record;
    // A Failed entry is recorded as None, the same as no entry written.
    switch (entry)
    {
    case UninstallEntryPlace::Machine: record.entry = wow64 ? RecordEntry::MachineWow6432 : RecordEntry::Machine; break;
    case UninstallEntryPlace::CurrentUser: record.entry = RecordEntry::CurrentUser; break;
    case UninstallEntryPlace::None:
    case UninstallEntryPlace::Failed: record.entry = RecordEntry::None; break;
    }
    for (const JournalItem& item : items)
    {
        RecordLink link;
        switch (item.kind)
        {
        case JournalKind::Folder:
        {
            // The install folder itself and the levels above it are removed, when empty, at the end.
            if (SamePath(item.path, installDir)) break;
            // A folder passing this test is counted as one more created parent level (capped at
            // kMaxRecordParents), not listed.
            if (IsInsideFolder(item.path, installDir))
            {
                if (record.createdParents < kMaxRecordParents) ++record.createdParents;
                break;
            }
            std::wstring rel = RelativeTo(installDir, item.path);
            // A folder whose relative path is not confined is left out without notice; the same
            // holds for files below.
            if (IsConfinedRelativePath(rel)) record.folders.push_back(rel);
            break;
        }
        case JournalKind::File:
        case JournalKind::ReplacedFile:
        {
            std::wstring rel = RelativeTo(installDir, item.path);
            // A path reported more than once (for example as File and as ReplacedFile) is listed
            // once.
            if (IsConfinedRelativePath(rel) && std::find(record.files.begin(), record.files.end(), rel) == record.files.end())
                record.files.push_back(rel);
            break;
        }
        case JournalKind::Link:
            if (ShellPlaceOf(item.path, &link, placeFolder)) record.links.push_back(link);
            break;
        case JournalKind::MenuFolder:
            if (ShellPlaceOf(item.path, &link, placeFolder)) record.menuFolders.push_back(link);
            break;
        case JournalKind::Entry:
            break;  // where the entry went is the record's own field
        case JournalKind::RetiredFile:
            break;  // the other installation's, gone once the run is kept
        case JournalKind::Discard:
            break;  // a backup on its way out
        case JournalKind::PendingCopy:
            break;  // a copy aside, the run's own
        }
    }
    return record;
}

bool WriteInstallRecordFile(const CUIString& installDir, const InstallRecord& record)
{
    CUIString path = ExtendedPath(JoinPath(installDir, kRecordFileName));
    InstallRecord toWrite = record;
    // An earlier record that is missing, damaged or unreadable is not merged; it is replaced by
    // `record` alone.
    RecordFileRead earlier = ReadInstallRecordFile(installDir);
    if (!earlier.missing && earlier.read.status == RecordStatus::Ok)
        toWrite = MergeInstallRecords(earlier.read.record, record);
    std::string bytes = WriteInstallRecord(toWrite);

    // The record is written to NAME.new and flushed, then moved over the old one with
    // write-through. The file on disk is then the old whole record or the new one. Any failure
    // deletes the temporary.
    CUIString temp = path + L".new";
    HANDLE file = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    // The flush is attempted even after a failed write, and `ok` stays false if either step
    // failed.
    ok = FlushFileBuffers(file) && ok;
    CloseHandle(file);
    if (ok) ok = MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    if (!ok) DeleteFileW(temp);
    return ok;
}

RecordFileRead ReadInstallRecordFile(const CUIString& installDir)
{
    RecordFileRead result;
    std::string bytes;
    if (!ReadWholeFile(JoinPath(installDir, kRecordFileName), &bytes, &result.missing))
    {
        result.read.status = RecordStatus::Damaged;
        return result;
    }
    result.read = ReadInstallRecord(bytes.data(), bytes.size());
    return result;
}

CUIString ExistingInstallation()
{
    // Returns the first folder holding a record file, even one damaged or unreadable, since only
    // `missing` is tested. Returns empty when no folder has one.
    for (const CUIString& folder : JournalFolders({}))
    {
        RecordFileRead read = ReadInstallRecordFile(folder);
        if (!read.missing) return folder;
    }
    return CUIString();
}
