/*
 * Plans and carries out the removal of one installation. PlanRemoval reads the install record, or
 * without one falls back to the known link names and all three entry places. It lists steps in
 * order: files, folders deepest first, links, menu folders, the entry, and the record last.
 * RunRemovalStep carries out one step and RemovalStepApplies tells whether a step still finds
 * something that is this installation's. Before deleting, each step checks that what it would
 * remove is still this installation's: no reparse point on the way, a link's target inside the
 * folder, an entry naming the folder.
 */
#include "Removal.h"

#include "InstallRecordFile.h"
#include "LinkTarget.h"
#include "SetupPaths.h"
#include "UninstallEntry.h"

#include <windows.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>

namespace {

CUIString Join(const CUIString& folder, const std::wstring& rel) { return folder + L"\\" + rel.c_str(); }

// The links and menu folders an installation makes, for a run that has no record.
InstallRecord KnownLinks()
{
    InstallRecord known;
    known.entry = RecordEntry::None;
    known.links.push_back({ShellPlace::Desktop, L"Ostrel.lnk"});
    // Both Programs menus are listed, each with the two links and their folder.
    for (ShellPlace menu : {ShellPlace::CommonPrograms, ShellPlace::UserPrograms})
    {
        known.links.push_back({menu, L"Ostrel\\Ostrel.lnk"});
        known.links.push_back({menu, L"Ostrel\\卸载Ostrel.lnk"});
        known.menuFolders.push_back({menu, L"Ostrel"});
    }
    return known;
}

void AddShellSteps(RemovalPlan& plan, const InstallRecord& record)
{
    for (const RecordLink& link : record.links)
    {
        CUIString folder = ShellPlaceFolder(link.place);
        // A link in a shell folder this user cannot resolve (empty) gets no step.
        if (!folder.is_empty()) plan.steps.push_back({StepKind::Link, Join(folder, link.path), RecordEntry::None});
    }
    // The menu folders the links were in, deepest first, then those the record names.
    std::vector<CUIString> folders;
    for (const RecordLink& link : record.links)
    {
        size_t cut = link.path.rfind(L'\\');
        CUIString place = ShellPlaceFolder(link.place);
        // Desktop links and links without a folder part add no menu folder; "Ostrel\Ostrel.lnk" in
        // a menu adds "<menu>\Ostrel".
        if (cut != std::wstring::npos && link.place != ShellPlace::Desktop && !place.is_empty())
            folders.push_back(Join(place, link.path.substr(0, cut)));
    }
    for (const RecordLink& menu : record.menuFolders)
    {
        CUIString place = ShellPlaceFolder(menu.place);
        if (!place.is_empty()) folders.push_back(Join(place, menu.path));
    }
    // Longer paths sort first, so a subfolder comes before the folder holding it. The two links
    // and the menu folder of one menu all give the same folder, and the check below turns them
    // into one step.
    std::sort(folders.begin(), folders.end(), [](const CUIString& a, const CUIString& b) { return a.length() > b.length(); });
    for (size_t i = 0; i < folders.size(); ++i)
    {
        bool seen = false;
        for (size_t k = 0; k < i; ++k) seen = seen || SamePath(folders[k], folders[i]);
        if (!seen) plan.steps.push_back({StepKind::MenuFolder, folders[i], RecordEntry::None});
    }
}

struct EntryKey
{
    HKEY root;
    CUIString subkey;
};

EntryKey KeyOf(RecordEntry entry)
{
    switch (entry)
    {
    case RecordEntry::Machine: return {HKEY_LOCAL_MACHINE, UninstallSubkey(false)};
    case RecordEntry::MachineWow6432: return {HKEY_LOCAL_MACHINE, UninstallSubkey(true)};
    case RecordEntry::CurrentUser: return {HKEY_CURRENT_USER, UserUninstallSubkey()};
    case RecordEntry::None: break;
    }
    // RecordEntry::None gives a null root: EntryNames then answers false and RemoveEntry answers
    // Done.
    return {nullptr, CUIString()};
}


// True when the entry at `entry` exists and names `installDir` as its install location.
bool EntryNames(RecordEntry entry, const CUIString& installDir)
{
    EntryKey where = KeyOf(entry);
    HKEY key = nullptr;
    if (where.root == nullptr || RegOpenKeyExW(where.root, where.subkey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    bool names = SamePath(EntryInstallLocation(key), installDir);
    RegCloseKey(key);
    return names;
}

StepResult RemoveEntry(RecordEntry entry, const CUIString& installDir)
{
    EntryKey where = KeyOf(entry);
    if (where.root == nullptr) return StepResult::Done;
    HKEY key = nullptr;
    LSTATUS opened = RegOpenKeyExW(where.root, where.subkey, 0, KEY_QUERY_VALUE, &key);
    // An entry that is already gone counts as removed; any other failure to open it is Failed.
    if (opened == ERROR_FILE_NOT_FOUND) return StepResult::Done;
    if (opened != ERROR_SUCCESS) return StepResult::Failed;
    CUIString location = EntryInstallLocation(key);
    RegCloseKey(key);
    // An installation into another folder wrote over this entry: it is that one's now.
    if (!location.is_empty() && !SamePath(location, installDir)) return StepResult::Done;
    LSTATUS removed = RegDeleteKeyW(where.root, where.subkey);
    return removed == ERROR_SUCCESS || removed == ERROR_FILE_NOT_FOUND ? StepResult::Done : StepResult::Failed;
}

// True when `path`, or a folder between `installDir` and it, is a junction or a symbolic link.
// An installation never makes one, so none is ours: removing it would lose the user's link, and
// removing through it would reach outside the install folder.
bool ReachesALink(const CUIString& installDir, const CUIString& path)
{
    // This expects path to start with installDir and a backslash. It checks each prefix that ends
    // at a backslash, then path itself. For installDir "D:\K" and path "D:\K\bin\a.dll" it checks
    // "D:\K\bin", then "D:\K\bin\a.dll"; installDir and the folders above it are not checked.
    for (int i = installDir.length() + 1; i <= path.length(); ++i)
    {
        if (i < path.length() && path[i] != L'\\') continue;
        DWORD attributes = GetFileAttributesW(ExtendedPath(path.left(i)));
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
    }
    return false;
}

StepResult RemoveFile(const CUIString& name)
{
    const CUIString path = ExtendedPath(name);
    if (DeleteFileW(path)) return StepResult::Done;
    DWORD error = GetLastError();
    // A file that is already gone counts as removed; a folder at that name is Failed.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return StepResult::Done;
    DWORD attributes = GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return StepResult::Failed;
    // A read-only file has that attribute cleared once before a second try.
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    {
        SetFileAttributesW(path, attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
        if (DeleteFileW(path)) return StepResult::Done;
        error = GetLastError();
    }
    // A running program holds its files: Windows answers with a sharing or access error.
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED)
        return StepResult::InUse;
    return StepResult::Failed;
}
} // namespace

RemovalPlan PlanRemoval(const CUIString& installDir, const CUIString& self)
{
    RemovalPlan plan;
    RecordFileRead read = ReadInstallRecordFile(installDir);
    // A record that is there but fails a check gives no steps at all.
    if (!read.missing && read.read.status != RecordStatus::Ok)
    {
        plan.source = PlanSource::Refused;
        plan.refusal = read.read;
        return plan;
    }
    InstallRecord record;
    if (read.missing)
    {
        plan.source = PlanSource::NoRecord;
        record = KnownLinks();
        // With no record, the folder counts as ours when any of the three entries names it.
        for (RecordEntry place : {RecordEntry::MachineWow6432, RecordEntry::Machine, RecordEntry::CurrentUser})
            plan.folderIsOurs = plan.folderIsOurs || EntryNames(place, installDir);
    }
    else
    {
        plan.source = PlanSource::Record;
        record = read.read.record;
        plan.folderIsOurs = true;
    }
    plan.createdParents = record.createdParents;

    // The running uninstaller and the finisher beside it stay: the finisher removes both once
    // the uninstaller has ended.
    const int selfSlash = self.reverse_find(L'\\');
    // The finisher is the program of that name in self's folder; a self with no backslash leaves
    // no finisher to skip.
    const CUIString finisher = selfSlash < 0 ? CUIString() : self.left(selfSlash + 1) + kFinisherProgramName;
    for (const std::wstring& rel : record.files)
    {
        CUIString path = Join(installDir, rel);
        // The record file gets no file step: only its own last step removes it, and only when
        // there is a record.
        if (SamePath(path, self) || (!finisher.is_empty() && SamePath(path, finisher)) || rel == kRecordFileName) continue;
        plan.steps.push_back({StepKind::File, path, RecordEntry::None});
    }
    // Deepest first, so that a folder is empty of our files when its turn comes.
    std::vector<std::wstring> folders = record.folders;
    // A longer relative path sorts first: "bin\x" comes before "bin".
    std::sort(folders.begin(), folders.end(), [](const std::wstring& a, const std::wstring& b) { return a.size() > b.size(); });
    for (const std::wstring& rel : folders) plan.steps.push_back({StepKind::Folder, Join(installDir, rel), RecordEntry::None});

    AddShellSteps(plan, record);

    if (plan.source == PlanSource::Record)
        plan.steps.push_back({StepKind::Entry, CUIString(), record.entry});
    else
        for (RecordEntry place : {RecordEntry::MachineWow6432, RecordEntry::Machine, RecordEntry::CurrentUser})
            plan.steps.push_back({StepKind::Entry, CUIString(), place});
    if (plan.source == PlanSource::Record)
        plan.steps.push_back({StepKind::Record, Join(installDir, kRecordFileName), RecordEntry::None});
    return plan;
}

StepResult RunRemovalStep(const RemovalStep& step, const CUIString& installDir)
{
    switch (step.kind)
    {
    case StepKind::File:
    case StepKind::Record:
        // A step that reaches through a reparse point counts as done without deleting, so the
        // removal goes on.
        if (ReachesALink(installDir, step.path)) return StepResult::Done;  // not ours to follow
        return RemoveFile(step.path);
    case StepKind::Folder:
        if (ReachesALink(installDir, step.path)) return StepResult::Done;
        // A folder that still holds something (the user's files) stays; so does one that is gone.
        RemoveDirectoryW(ExtendedPath(step.path));
        return StepResult::Done;
    case StepKind::MenuFolder:
        // Menu folders lie outside installDir, so ReachesALink does not apply to them.
        RemoveDirectoryW(ExtendedPath(step.path));
        return StepResult::Done;
    case StepKind::Link:
    {
        if (GetFileAttributesW(step.path) == INVALID_FILE_ATTRIBUTES) return StepResult::Done;
        CUIString target = LinkTarget(step.path);
        // A link whose stored target lies outside installDir is left and counts as done.
        if (!IsInsideFolder(installDir, target)) return StepResult::Done;  // not ours (any more)
        StepResult r = RemoveFile(step.path);
        // Tells the shell the link is gone, so desktop and menu views drop it.
        if (r == StepResult::Done) SHChangeNotify(SHCNE_DELETE, SHCNF_PATHW | SHCNF_FLUSH, step.path.data(), nullptr);
        return r;
    }
    case StepKind::Entry:
        return RemoveEntry(step.entry, installDir);
    }
    return StepResult::Failed;
}

bool RemovalStepApplies(const RemovalStep& step, const CUIString& installDir)
{
    // Entry steps have no path, so they are judged by EntryNames alone.
    const bool there = !step.path.is_empty() && GetFileAttributesW(ExtendedPath(step.path)) != INVALID_FILE_ATTRIBUTES;
    switch (step.kind)
    {
    case StepKind::File:
    case StepKind::Record:
    case StepKind::Folder: return there && !ReachesALink(installDir, step.path);
    case StepKind::MenuFolder: return there;
    // LinkTarget needs COM on the calling thread.
    case StepKind::Link: return there && IsInsideFolder(installDir, LinkTarget(step.path));
    case StepKind::Entry: return EntryNames(step.entry, installDir);
    }
    return false;
}

bool IsProductRunning(const CUIString& installDir)
{
    // Only VXApp.exe directly in installDir counts; a failed snapshot answers false.
    CUIString product = installDir + L"\\VXApp.exe";
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    bool running = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !running; more = Process32NextW(snapshot, &entry))
    {
        // Forces the name to end inside its buffer before it is compared.
        entry.szExeFile[MAX_PATH - 1] = 0;
        if (CUIString(entry.szExeFile).compare_no_case(L"VXApp.exe") != 0) continue;
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        // A process that cannot be opened is skipped.
        if (process == nullptr) continue;
        wchar_t path[MAX_PATH * 2] = {};
        DWORD size = MAX_PATH * 2;
        // A full image name longer than the buffer makes the query fail, and that process counts
        // as not the product.
        if (QueryFullProcessImageNameW(process, 0, path, &size)) running = SamePath(CUIString(path), product);
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    return running;
}
