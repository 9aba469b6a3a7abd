// What the uninstaller plans from the record in a real folder, how one step removes (or keeps)
// real files, links and registry keys.
#include "InstallRecordFile.h"
#include "JournalRecovery.h"
#include "Removal.h"
#include "RunMarker.h"
#include "Shortcuts.h"
#include "StartRecovery.h"
#include "TestFolders.h"
#include "UninstallEntry.h"
#include "VXReg2.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

namespace {

const wchar_t kKilledRemovalSwitch[] = L"--killed-removal";

// The child: a removal in the folder its command line names, killed once its uninstall entry
// is gone (the links go before it, the record and the uninstaller after it). It runs and ends
// in a global's constructor, before the tests' main sees its command line.
struct KilledRemovalChild
{
    KilledRemovalChild()
    {
        int argc = 0;
        wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
        if (argv == nullptr || argc != 3 || wcscmp(argv[1], kKilledRemovalSwitch) != 0) return;
        BeginRemovalMark(argv[2]);
        RunRemovalStep(RemovalStep{StepKind::Entry, CUIString(), RecordEntry::CurrentUser}, argv[2]);
        TerminateProcess(GetCurrentProcess(), 77);
    }
} g_killedRemovalChild;

class Com
{
public:
    Com() { CoInitialize(nullptr); }
    ~Com() { CoUninitialize(); }
};

// `link` made a symbolic link to the folder `target` by the Unix side (Z: is its root), waited
// for by a mark file; true when Wine then shows it as a link.
bool UnixFolderLink(const std::wstring& target, const std::wstring& link)
{
    wchar_t unixTarget[MAX_PATH * 2] = {}, unixLink[MAX_PATH * 2] = {};
    auto toUnix = [](const std::wstring& windows, wchar_t* out) {
        // C: is ~/.wine/drive_c; its Unix name comes from the Z: view of the same folder.
        wchar_t full[MAX_PATH * 2] = {};
        if (!GetFullPathNameW(windows.c_str(), MAX_PATH * 2, full, nullptr)) return false;
        const wchar_t* prefix = _wgetenv(L"WINEPREFIX");
        std::wstring unix = std::wstring(prefix ? prefix : L"") + L"/drive_c" + (full + 2);
        for (wchar_t& c : unix)
            if (c == L'\\') c = L'/';
        wcscpy(out, unix.c_str());
        return prefix != nullptr;
    };
    if (!toUnix(target, unixTarget) || !toUnix(link, unixLink)) return false;
    const std::wstring mark = link + L".made";
    wchar_t unixMark[MAX_PATH * 2] = {};
    toUnix(mark, unixMark);
    std::wstring line = std::wstring(L"/bin/sh -c \"ln -s '") + unixTarget + L"' '" + unixLink + L"'; touch '" + unixMark + L"'\"";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(L"Z:\\bin\\sh", &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    for (int i = 0; i < 2000 && GetFileAttributesW(mark.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(5);
    DeleteFileW(mark.c_str());
    const DWORD attributes = GetFileAttributesW(link.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::vector<StepKind> Kinds(const RemovalPlan& plan)
{
    std::vector<StepKind> kinds;
    for (const RemovalStep& s : plan.steps) kinds.push_back(s.kind);
    return kinds;
}

TEST(Removal, ARecordGivesFilesThenFoldersThenLinksThenEntryThenRecord)
{
    std::wstring dir = MakeTestFolder(L"plan");
    InstallRecord r;
    r.entry = RecordEntry::CurrentUser;
    r.createdParents = 1;
    r.folders = {L"a", L"a\\b"};
    r.files = {L"VXUnInstall.exe", L"a\\b\\c.txt", L"VXUnInstallFinisher.exe", L"VXApp.exe"};
    r.links = {{ShellPlace::Desktop, L"Ostrel.lnk"}};
    ASSERT_TRUE(WriteInstallRecordFile(dir.c_str(), r));

    // Itself, in any letter case, and the finisher beside it: left to the finisher.
    CUIString self = (dir + L"\\vxuninstall.EXE").c_str();
    RemovalPlan plan = PlanRemoval(dir.c_str(), self);
    ASSERT_EQ(PlanSource::Record, plan.source);
    EXPECT_TRUE(plan.folderIsOurs);
    EXPECT_EQ(1, plan.createdParents);
    std::vector<StepKind> want = {StepKind::File, StepKind::File, StepKind::Folder, StepKind::Folder,
                                  StepKind::Link, StepKind::Entry, StepKind::Record};
    EXPECT_EQ(want, Kinds(plan));
    EXPECT_EQ(dir + L"\\a\\b\\c.txt", std::wstring(plan.steps[0].path.data()));
    EXPECT_EQ(dir + L"\\a\\b", std::wstring(plan.steps[2].path.data()));  // deepest first
    EXPECT_EQ(RecordEntry::CurrentUser, plan.steps[5].entry);
}

TEST(Removal, ARefusedRecordPlansNothingAndNoRecordPlansOnlyWhatIsLeft)
{
    std::wstring dir = MakeTestFolder(L"refused");
    ASSERT_TRUE(WriteTextFile(dir + L"\\VXInstall.rec", "VXREC 1\nentry none\nparents 0\nfile ..\\..\\Windows\\win.ini\n"));
    RemovalPlan refused = PlanRemoval(dir.c_str(), L"");
    EXPECT_EQ(PlanSource::Refused, refused.source);
    EXPECT_EQ(RecordStatus::PathOutside, refused.refusal.status);
    EXPECT_TRUE(refused.steps.empty());

    std::wstring bare = MakeTestFolder(L"bare");
    RemovalPlan left = PlanRemoval(bare.c_str(), L"");
    EXPECT_EQ(PlanSource::NoRecord, left.source);
    EXPECT_FALSE(left.folderIsOurs);  // no entry names it
    for (const RemovalStep& s : left.steps)
        EXPECT_TRUE(s.kind == StepKind::Link || s.kind == StepKind::MenuFolder || s.kind == StepKind::Entry);
}

TEST(Removal, StepsRemoveOursAndKeepTheRest)
{
    Com com;
    std::wstring dir = MakeTestFolder(L"steps");
    std::wstring other = MakeTestFolder(L"steps-other");
    CUIString install = dir.c_str();
    ASSERT_TRUE(WriteTextFile(dir + L"\\VXApp.exe", "x"));
    ASSERT_TRUE(CreateDirectoryW((dir + L"\\kept").c_str(), nullptr));
    ASSERT_TRUE(WriteTextFile(dir + L"\\kept\\mine.txt", "the user's"));
    ASSERT_TRUE(WriteTextFile(dir + L"\\ro.dat", "read-only"));
    SetFileAttributesW((dir + L"\\ro.dat").c_str(), FILE_ATTRIBUTE_READONLY);

    EXPECT_EQ(StepResult::Done, RunRemovalStep({StepKind::File, (dir + L"\\VXApp.exe").c_str()}, install));
    EXPECT_FALSE(IsFile(dir + L"\\VXApp.exe"));
    EXPECT_EQ(StepResult::Done, RunRemovalStep({StepKind::File, (dir + L"\\gone.txt").c_str()}, install));
    EXPECT_EQ(StepResult::Done, RunRemovalStep({StepKind::File, (dir + L"\\ro.dat").c_str()}, install));
    EXPECT_FALSE(IsFile(dir + L"\\ro.dat"));
    EXPECT_EQ(StepResult::Done, RunRemovalStep({StepKind::Folder, (dir + L"\\kept").c_str()}, install));
    EXPECT_TRUE(IsFile(dir + L"\\kept\\mine.txt"));

    // A file held open without sharing, as a running program holds its files.
    ASSERT_TRUE(WriteTextFile(dir + L"\\held.dll", "held"));
    HANDLE held = CreateFileW((dir + L"\\held.dll").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_EQ(StepResult::InUse, RunRemovalStep({StepKind::File, (dir + L"\\held.dll").c_str()}, install));
    CloseHandle(held);
    EXPECT_EQ(StepResult::Done, RunRemovalStep({StepKind::File, (dir + L"\\held.dll").c_str()}, install));

    // Links: ours goes, one another installation took over stays.
    std::wstring ours = other + L"\\ours.lnk", theirs = other + L"\\theirs.lnk";
    ASSERT_TRUE(CreateShortcut((dir + L"\\VXApp.exe").c_str(), dir.c_str(), L"Ostrel", L"", 0, ours.c_str()));
    ASSERT_TRUE(CreateShortcut((other + L"\\VXApp.exe").c_str(), other.c_str(), L"Ostrel", L"", 0, theirs.c_str()));
    EXPECT_EQ(StepResult::Done, RunRemovalStep({StepKind::Link, ours.c_str()}, install));
    EXPECT_EQ(StepResult::Done, RunRemovalStep({StepKind::Link, theirs.c_str()}, install));
    EXPECT_FALSE(IsFile(ours));
    EXPECT_TRUE(IsFile(theirs));
}

// A link into a folder named outside the ANSI code page may store its target by the short
// name; it is still ours, also once the product's files are gone.
TEST(Removal, ALinkIntoAFolderOutsideTheCodePageIsRecognised)
{
    Com com;
    std::wstring dir = MakeTestFolder(L"unicode") + L"\\\x5B89\x88C5 Kestvane";
    std::wstring links = MakeTestFolder(L"unicode-links");
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    ASSERT_TRUE(WriteTextFile(dir + L"\\VXApp.exe", "x"));
    wchar_t shortDir[1024] = {};
    ASSERT_GT(GetShortPathNameW(dir.c_str(), shortDir, 1024), 0u);
    struct Row
    {
        std::wstring target;
        const wchar_t* name;
    };
    const Row rows[] = {{dir + L"\\VXApp.exe", L"\\long.lnk"}, {std::wstring(shortDir) + L"\\VXApp.exe", L"\\short.lnk"}};
    for (const Row& row : rows)
        ASSERT_TRUE(CreateShortcut(row.target.c_str(), dir.c_str(), L"Ostrel", L"", 0, (links + row.name).c_str()));
    ASSERT_TRUE(DeleteFileW((dir + L"\\VXApp.exe").c_str()));
    for (const Row& row : rows)
    {
        EXPECT_EQ(StepResult::Done, RunRemovalStep({StepKind::Link, (links + row.name).c_str()}, dir.c_str()));
        EXPECT_FALSE(IsFile(links + row.name)) << row.name;
    }
}

// Paths past MAX_PATH are removed like any other; a folder link where the record names a folder
// is not ours: it stays, and so does what it leads to.
TEST(Removal, LongPathsAreRemovedAndLinksInTheFolderStay)
{
    std::wstring dir = MakeTestFolder(L"long");
    std::wstring outside = MakeTestFolder(L"long-outside");
    std::wstring deep = dir;
    for (int level = 0; level < 4; ++level)
    {
        deep += L"\\" + std::wstring(70, wchar_t(L'a' + level));
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr));
    }
    const std::wstring file = deep + L"\\VXApp.exe";
    ASSERT_GT(file.size(), size_t(MAX_PATH));
    HANDLE h = CreateFileW((L"\\\\?\\" + file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    CloseHandle(h);
    EXPECT_EQ(StepResult::Done, RunRemovalStep({StepKind::File, file.c_str()}, dir.c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((L"\\\\?\\" + file).c_str()));
    EXPECT_EQ(StepResult::Done, RunRemovalStep({StepKind::Folder, deep.c_str()}, dir.c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((L"\\\\?\\" + deep).c_str()));

    // A folder link made on the Unix side, which Wine shows as a junction (its own function
    // makes none); the record names it as a folder and a file below it as the product's.
    ASSERT_TRUE(WriteTextFile(outside + L"\\target.txt", "the user's"));
    if (!UnixFolderLink(outside, dir + L"\\data"))
        GTEST_SKIP() << "this system shows no folder links";
    EXPECT_EQ(StepResult::Done, RunRemovalStep({StepKind::File, (dir + L"\\data\\target.txt").c_str()}, dir.c_str()));
    EXPECT_EQ(StepResult::Done, RunRemovalStep({StepKind::Folder, (dir + L"\\data").c_str()}, dir.c_str()));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((dir + L"\\data").c_str())) << "the folder link was removed";
    EXPECT_EQ("the user's", ReadFileBytes(outside + L"\\target.txt"));
}

LSTATUS UserKeyOnly(VXReg2& key, HKEY root, const wchar_t* subkey, REGSAM access)
{
    return root == HKEY_LOCAL_MACHINE ? ERROR_ACCESS_DENIED : key.Create(root, subkey, access);
}

bool UserEntryExists()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, UserUninstallSubkey(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

TEST(Removal, NothingIsRemovedThroughALinkedFolder)
{
    std::wstring dir = MakeTestFolder(L"linked");
    std::wstring outside = MakeTestFolder(L"linked-outside");
    ASSERT_TRUE(WriteTextFile(outside + L"\\victim.txt", "not ours"));
    ASSERT_TRUE(CreateDirectoryW((outside + L"\\sub").c_str(), nullptr));
    if (!UnixFolderLink(outside, dir + L"\\out")) GTEST_SKIP() << "this system shows no folder links";
    // Only where paths lead through the link can removing through it do harm.
    if (!WriteTextFile(dir + L"\\out\\probe.txt", "probe") || !IsFile(outside + L"\\probe.txt"))
        GTEST_SKIP() << "this system does not lead paths through folder links";
    EXPECT_EQ(StepResult::Done, RunRemovalStep({StepKind::File, (dir + L"\\out\\victim.txt").c_str()}, dir.c_str()));
    EXPECT_EQ(StepResult::Done, RunRemovalStep({StepKind::Folder, (dir + L"\\out\\sub").c_str()}, dir.c_str()));
    EXPECT_TRUE(IsFile(outside + L"\\victim.txt"));
    EXPECT_TRUE(IsDirectory(outside + L"\\sub"));
}

TEST(Removal, TheEntryGoesOnlyWhileItNamesThisFolder)
{
    std::wstring dir = MakeTestFolder(L"entry");
    RemovalStep step{StepKind::Entry, CUIString(), RecordEntry::CurrentUser};
    ASSERT_EQ(UninstallEntryPlace::CurrentUser, WriteUninstallEntry(L"C:\\Elsewhere\\Kestvane", false, &UserKeyOnly));
    EXPECT_EQ(StepResult::Done, RunRemovalStep(step, dir.c_str()));
    EXPECT_TRUE(UserEntryExists()) << "the entry of an installation elsewhere was removed";

    ASSERT_EQ(UninstallEntryPlace::CurrentUser, WriteUninstallEntry(dir.c_str(), false, &UserKeyOnly));
    EXPECT_TRUE(PlanRemoval(dir.c_str(), L"").folderIsOurs) << "an entry naming the folder makes it ours";
    EXPECT_EQ(StepResult::Done, RunRemovalStep(step, dir.c_str()));
    EXPECT_FALSE(UserEntryExists());
    EXPECT_EQ(StepResult::Done, RunRemovalStep(step, dir.c_str()));  // a second run: nothing left, no failure
}

// A removal killed half-way (its mark written, some files gone) is finished by the next start:
// the rest of the product's files and its entry go, the user's file stays, and so does the mark
// while something is held.
TEST(Removal, AKilledRemovalIsFinished)
{
    Com com;
    std::wstring dir = MakeTestFolder(L"killed-removal");
    for (const wchar_t* name : {L"\\VXApp.exe", L"\\a.dll", L"\\b.dll", L"\\mine.txt"}) ASSERT_TRUE(WriteTextFile(dir + name, "x"));
    InstallRecord record;
    record.entry = RecordEntry::CurrentUser;
    record.files = {L"VXApp.exe", L"a.dll", L"b.dll"};
    ASSERT_TRUE(WriteInstallRecordFile(dir.c_str(), record));
    ASSERT_EQ(UninstallEntryPlace::CurrentUser, WriteUninstallEntry(dir.c_str(), false, &UserKeyOnly));
    ASSERT_TRUE(BeginRemovalMark(dir.c_str()));
    ASSERT_TRUE(DeleteFileW((dir + L"\\VXApp.exe").c_str()));  // the steps the killed run took

    HANDLE held = CreateFileW((dir + L"\\b.dll").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    JournalRecoveryResult first = FinishKilledRemoval(dir.c_str(), L"");
    CloseHandle(held);
    EXPECT_TRUE(first.found);
    EXPECT_EQ(1u, first.notUndone);
    EXPECT_TRUE(IsFile(dir + L"\\VXUninstall.journal")) << "something is left: the mark stays";

    JournalRecoveryResult second = FinishKilledRemoval(dir.c_str(), L"");
    EXPECT_TRUE(second.found);
    EXPECT_EQ(0u, second.notUndone);
    for (const wchar_t* gone : {L"\\a.dll", L"\\b.dll", L"\\VXInstall.rec", L"\\VXUninstall.journal"}) EXPECT_FALSE(IsFile(dir + gone)) << gone;
    EXPECT_TRUE(IsFile(dir + L"\\mine.txt"));
    EXPECT_FALSE(UserEntryExists());
    EXPECT_FALSE(FinishKilledRemoval(dir.c_str(), L"").found);
}

// Killed once its entry is gone, a removal in a folder that is not the default one is named by
// nothing but the marker it left: the next start finds it there, finishes it, and the marker
// goes.
TEST(Removal, AKilledRemovalIsFoundThroughItsMarker)
{
    std::wstring dir = MakeTestFolder(L"killed-removal-marker");
    ASSERT_TRUE(WriteTextFile(dir + L"\\a.dll", "x"));
    InstallRecord record;
    record.entry = RecordEntry::CurrentUser;
    record.files = {L"a.dll"};
    ASSERT_TRUE(WriteInstallRecordFile(dir.c_str(), record));
    ASSERT_EQ(UninstallEntryPlace::CurrentUser, WriteUninstallEntry(dir.c_str(), false, &UserKeyOnly));

    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(self) + L"\" " + kKilledRemovalSwitch + L" \"" + dir + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    WaitForSingleObject(pi.hProcess, 60000);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    ASSERT_EQ(77u, code);
    ASSERT_FALSE(UserEntryExists()) << "the child's removal did not get as far as the entry";

    EXPECT_LE(1, RecoverUnfinishedRuns({}));
    for (const wchar_t* gone : {L"\\a.dll", L"\\VXInstall.rec", L"\\VXUninstall.journal"}) EXPECT_FALSE(IsFile(dir + gone)) << gone;
    EXPECT_TRUE(ReadRunMarkers().empty()) << "the marker stayed";
}

} // namespace
