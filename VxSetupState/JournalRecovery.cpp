#include "JournalRecovery.h"

#include "InstallJournal.h"
#include "InstallRecord.h"
#include "InstallRecordFile.h"
#include "JournalFile.h"
#include "Removal.h"
#include "RunMarker.h"
#include "SetupPaths.h"
#include "UninstallEntry.h"

#include <windows.h>

#include <cwchar>
#include <string>

const wchar_t kJournalFileName[] = L"VXSetup.journal";
const wchar_t kRemovalMarkName[] = L"VXUninstall.journal";
const char kRemovalMark[] = "VXREMOVAL 1\n";

namespace {

bool ReadBounded(const CUIString& path, std::string* bytes, bool* missing)
{
    *missing = false;
    HANDLE file = CreateFileW(ExtendedPath(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        const DWORD error = GetLastError();
        *missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return false;
    }
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart <= LONGLONG(kMaxJournalBytes);
    if (ok)
    {
        bytes->assign(size_t(size.QuadPart), '\0');
        DWORD got = 0;
        ok = bytes->empty() || (ReadFile(file, &(*bytes)[0], DWORD(bytes->size()), &got, nullptr) && got == bytes->size());
    }
    CloseHandle(file);
    return ok;
}

bool EndsWithNoCase(const CUIString& text, const wchar_t* tail)
{
    const int n = int(wcslen(tail));
    return text.length() >= n && text.right(n).compare_no_case(tail) == 0;
}

// Whether `path` lies inside an installation: a folder above it holds a record, or the backup
// of one that stepped aside.
bool InsideAnInstallation(const CUIString& path)
{
    const CUIString normal = NormalizePath(path);
    for (int cut = normal.reverse_find(L'\\'); cut > 2; cut = normal.left(cut).reverse_find(L'\\'))
    {
        const CUIString record = JoinPath(normal.left(cut), kRecordFileName);
        if (GetFileAttributesW(ExtendedPath(record)) != INVALID_FILE_ATTRIBUTES ||
            GetFileAttributesW(ExtendedPath(record + kBackupSuffix)) != INVALID_FILE_ATTRIBUTES)
            return true;
    }
    return false;
}

// Whether `path` is a link where a run makes links: the desktop or a Programs menu. A journal in
// a folder the user may write to must not be able to name any other link for deletion.
bool InAShellPlace(const CUIString& path)
{
    RecordLink link;
    return EndsWithNoCase(path, L".lnk") && ShellPlaceOf(path, &link);
}

// Whether a run into `installDir` could have written what the item names.
bool Confined(const CUIString& installDir, const JournalItem& item)
{
    switch (item.kind)
    {
    case JournalKind::File:
    case JournalKind::ReplacedFile: return IsInsideFolder(installDir, item.path);
    case JournalKind::Folder:
        return IsInsideFolder(installDir, item.path) || SamePath(installDir, item.path) || IsInsideFolder(item.path, installDir);
    case JournalKind::Link: return InAShellPlace(item.path);
    case JournalKind::RetiredFile: return InAShellPlace(item.path) || InsideAnInstallation(item.path);
    case JournalKind::Discard:
    case JournalKind::PendingCopy:
    {
        // Only the backup of something such a run may replace.
        if (!EndsWithNoCase(item.path, kBackupSuffix)) return false;
        JournalItem of = item;
        of.path = item.path.left(item.path.length() - int(wcslen(kBackupSuffix)));
        for (JournalKind kind : {JournalKind::ReplacedFile, JournalKind::Link, JournalKind::RetiredFile, JournalKind::Entry})
        {
            of.kind = kind;
            if (Confined(installDir, of)) return true;
        }
        return false;
    }
    case JournalKind::MenuFolder: return NormalizePath(item.path).find(L'\\') > 2;  // never a drive's root
    case JournalKind::Entry:
        for (RecordEntry own : {RecordEntry::Machine, RecordEntry::MachineWow6432, RecordEntry::CurrentUser})
            if (item.path.compare_no_case(EntryJournalKey(own)) == 0) return true;
        return false;
    }
    return false;
}

CUIString EntryLocation(HKEY root, const CUIString& subkey)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return CUIString();
    CUIString location = EntryInstallLocation(key);
    RegCloseKey(key);
    return location;
}

} // namespace

CUIString JournalFileOf(const CUIString& installDir) { return JoinPath(installDir, kJournalFileName); }

JournalRecoveryResult RecoverJournal(const CUIString& installDir)
{
    JournalRecoveryResult result;
    const CUIString file = JournalFileOf(installDir);
    std::string bytes;
    bool missing = false;
    if (!ReadBounded(file, &bytes, &missing))
    {
        result.found = !missing;
        return result;
    }
    result.found = true;
    std::vector<JournalItem> read;
    if (!ParseJournal(bytes, &read)) return result;
    result.readable = true;
    result.items = read.size();
    const std::vector<JournalItem> items = WithoutCompletedCopies(read);
    auto dropFile = [&file] {
        DeleteFileW(ExtendedPath(file));
        DeleteFileW(ExtendedPath(file + L".new"));
    };
    for (auto it = items.rbegin(); it != items.rend(); ++it)
    {
        // The install folder the run made holds the file: once all it held is taken back, the
        // file goes first, so that the folder is empty (only the folders above it are left).
        if (it->kind == JournalKind::Folder && result.notUndone == 0 && SamePath(it->path, installDir)) dropFile();
        if (!Confined(installDir, *it)) ++result.refused;
        else if (!UndoJournalItem(*it)) ++result.notUndone;
    }
    // Taken back as far as it goes: what is left is told in the log, not tried at every start.
    dropFile();
    return result;
}

bool BeginRemovalMark(const CUIString& installDir)
{
    // The entry goes before the removal ends: the marker lets the next start find a removal
    // killed after that in a folder that is not the default one.
    WriteRunMarker(installDir, CUIString());
    HANDLE file = CreateFileW(ExtendedPath(JoinPath(installDir, kRemovalMarkName)), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    const DWORD size = DWORD(sizeof kRemovalMark - 1);
    const bool ok = WriteFile(file, kRemovalMark, size, &put, nullptr) && put == size && FlushFileBuffers(file);
    CloseHandle(file);
    return ok;
}

void EndRemovalMark(const CUIString& installDir)
{
    DeleteFileW(ExtendedPath(JoinPath(installDir, kRemovalMarkName)));
    DeleteRunMarker();
}

JournalRecoveryResult FinishKilledRemoval(const CUIString& installDir, const CUIString& self)
{
    JournalRecoveryResult result;
    const CUIString mark = ExtendedPath(JoinPath(installDir, kRemovalMarkName));
    if (GetFileAttributesW(mark) == INVALID_FILE_ATTRIBUTES) return result;
    result.found = true;
    RemovalPlan plan = PlanRemoval(installDir, self);
    if (plan.source == PlanSource::Refused) return result;  // left as it is, as the uninstaller does
    result.readable = true;
    result.items = plan.steps.size();
    // As the uninstaller does: a product file that stays keeps the links, the entry and the
    // record, so that the next start finishes the removal.
    for (const RemovalStep& step : plan.steps)
    {
        if (result.notUndone > 0 && step.kind != StepKind::File && step.kind != StepKind::Folder) continue;
        if (RunRemovalStep(step, installDir) != StepResult::Done) ++result.notUndone;
    }
    if (result.notUndone == 0) DeleteFileW(mark);
    return result;
}

std::vector<CUIString> JournalFolders(const std::vector<CUIString>& also)
{
    std::vector<CUIString> folders;
    const struct
    {
        HKEY root;
        CUIString subkey;
    } entries[] = {{HKEY_LOCAL_MACHINE, UninstallSubkey(IsRunningUnderWow64())},
                   {HKEY_LOCAL_MACHINE, UninstallSubkey(false)},
                   {HKEY_CURRENT_USER, UserUninstallSubkey()}};
    std::vector<CUIString> candidates;
    for (const auto& entry : entries) candidates.push_back(EntryLocation(entry.root, entry.subkey));
    // A run killed before its entry named its folder left a marker naming it.
    for (const RunMarker& marker : ReadRunMarkers()) candidates.push_back(marker.installDir);
    candidates.insert(candidates.end(), also.begin(), also.end());
    for (const CUIString& candidate : candidates)
    {
        if (candidate.is_empty()) continue;
        bool seen = false;
        for (const CUIString& folder : folders) seen = seen || SamePath(folder, candidate);
        if (!seen) folders.push_back(NormalizePath(candidate));
    }
    return folders;
}
