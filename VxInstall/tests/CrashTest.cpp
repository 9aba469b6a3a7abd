// Crash testing of the real installation: the extraction by 7zCore.dll into a real folder under
// Wine, the entry, the links and the record, run in a child process that ends itself abruptly
// (TerminateProcess: no destructor, no flush beyond what is on disk) right after step k of its
// journal is written (and, for the reinstall, also right before it is written: after what the
// step before did last), for every k of a reinstall, and at a spread of moments inside the
// extraction. After each kill the recovery runs as the next start would (StartRecovery.h), and
// the folder, the registry entry and the links must be what they were before, byte for byte.
#include "CoreLibrary.h"
#include "InstallJob.h"
#include "JournalRecovery.h"
#include "Registration.h"
#include "RunMarker.h"
#include "StartRecovery.h"
#include "TestFolders.h"
#include "UninstallEntry.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

const wchar_t kChildSwitch[] = L"--crash-child";
const DWORD kKilled = 77;

std::wstring ExePath()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

std::wstring ExeFolder()
{
    std::wstring p = ExePath();
    return p.substr(0, p.rfind(L'\\'));
}

// Where the child may be killed: after each journal item is written down (moment k: after
// item k), or also right before each is written (moment 2k - 1: before item k, 2k: after it).
enum class Moments
{
    AfterItems = 1,
    AroundItems = 2,
};

// The child: one real installation of `archive` into `dest`, killed at moment `killAt` (0:
// never) or once `killAtByte` bytes are extracted (0: never).
int RunChild(const std::wstring& archive, const std::wstring& dest, size_t killAt, Moments moments, uint64_t killAtByte)
{
    CoInitialize(nullptr);
    C7zCoreLibrary library;
    if (!library.Load((ExeFolder() + L"\\7zCore.dll").c_str())) return 2;
    CInstallJournal journal;
    journal.SetStepHook([killAt, moments](size_t count, bool written) {
        if (moments == Moments::AfterItems && !written) return;
        const size_t moment = moments == Moments::AfterItems ? count : 2 * count - (written ? 0 : 1);
        if (killAt != 0 && moment >= killAt) TerminateProcess(GetCurrentProcess(), kKilled);
    });
    NINSTALL_INFO job;
    job.srcArchive = archive.c_str();
    job.destDir = dest.c_str();
    job.journal = &journal;
    if (killAtByte)
        job.onProgress = [killAtByte](uint64_t done, uint64_t) {
            if (done >= killAtByte) TerminateProcess(GetCurrentProcess(), kKilled);
        };
    InstallResult result = RunInstallJob(job, &library);
    if (!result.Succeeded()) return 3;
    return FinishInstallation(dest.c_str(), journal).kept ? 0 : 4;
}

// Child mode is decided before the tests are listed: the child runs and ends in a global's
// constructor, so that the tests' main never sees its command line.
struct ChildMode
{
    ChildMode()
    {
        int argc = 0;
        wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
        if (argv == nullptr || argc != 7 || wcscmp(argv[1], kChildSwitch) != 0) return;
        ExitProcess(DWORD(RunChild(argv[2], argv[3], size_t(_wtoi(argv[4])), Moments(_wtoi(argv[5])),
                                   uint64_t(_wtoi64(argv[6])))));
    }
} g_childMode;

DWORD StartChild(const std::wstring& archive, const std::wstring& dest, size_t killAt, uint64_t killAtByte,
                 Moments moments = Moments::AfterItems)
{
    std::wstring line = L"\"" + ExePath() + L"\" " + kChildSwitch + L" \"" + archive + L"\" \"" + dest + L"\" " +
                        std::to_wstring(killAt) + L" " + std::to_wstring(int(moments)) + L" " + std::to_wstring(killAtByte);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return DWORD(-1);
    WaitForSingleObject(pi.hProcess, 120000);
    DWORD code = DWORD(-1);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

// A folder's tree, the product's registry entries and its links, as text, one line per item.
void SnapFolder(const std::wstring& folder, const std::wstring& rel, std::map<std::wstring, std::string>* out)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do
    {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        std::wstring path = folder + L"\\" + name, key = rel + L"\\" + name;
        char meta[96];
        snprintf(meta, sizeof meta, "attr %lx time %lx:%lx ", (unsigned long)found.dwFileAttributes,
                 (unsigned long)found.ftLastWriteTime.dwHighDateTime, (unsigned long)found.ftLastWriteTime.dwLowDateTime);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        {
            (*out)[key] = "folder";
            SnapFolder(path, key, out);
        }
        else (*out)[key] = meta + ReadFileBytes(path);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

void SnapKey(HKEY root, const std::wstring& subkey, const std::wstring& name, std::map<std::wstring, std::string>* out)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    for (DWORD i = 0;; ++i)
    {
        wchar_t value[256];
        BYTE data[2048];
        DWORD valueLength = 256, dataLength = sizeof data, type = 0;
        if (RegEnumValueW(key, i, value, &valueLength, nullptr, &type, data, &dataLength) != ERROR_SUCCESS) break;
        (*out)[name + L"|" + value] = std::string(reinterpret_cast<char*>(data), dataLength);
    }
    RegCloseKey(key);
    (*out)[name] = "key";
}

std::map<std::wstring, std::string> Snapshot(const std::wstring& dest)
{
    std::map<std::wstring, std::string> snap;
    SnapFolder(dest, L"dest", &snap);
    // The entries, the copies an overwritten one steps aside to, and the runs' markers.
    const std::wstring machine = UninstallSubkey(IsRunningUnderWow64()).data(), user = UserUninstallSubkey().data();
    SnapKey(HKEY_LOCAL_MACHINE, machine, L"HKLM", &snap);
    SnapKey(HKEY_CURRENT_USER, user, L"HKCU", &snap);
    SnapKey(HKEY_LOCAL_MACHINE, machine + kBackupSuffix, L"HKLM copy", &snap);
    SnapKey(HKEY_CURRENT_USER, user + kBackupSuffix, L"HKCU copy", &snap);
    SnapKey(HKEY_LOCAL_MACHINE, kRunMarkerKey, L"HKLM markers", &snap);
    SnapKey(HKEY_CURRENT_USER, kRunMarkerKey, L"HKCU markers", &snap);
    for (int csidl : {CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS})
    {
        wchar_t folder[MAX_PATH] = {};
        if (SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder)))
            SnapFolder(std::wstring(folder) + L"\\Ostrel", L"menu" + std::to_wstring(csidl), &snap);
    }
    return snap;
}

// An earlier version of the product: other bytes, an old time, and read-only, hidden and system
// on every other file.
void Age(const std::wstring& dest)
{
    std::map<std::wstring, std::string> files;
    SnapFolder(dest, L"", &files);
    const FILETIME old = {0x12345678, 0x01d10000};
    int n = 0;
    for (const auto& [rel, what] : files)
    {
        if (what == "folder" || rel == L"\\VXInstall.rec") continue;
        std::wstring path = dest + rel;
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ASSERT_TRUE(WriteTextFile(path, "old bytes " + std::to_string(n)));
        HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        SetFileTime(h, nullptr, nullptr, &old);
        CloseHandle(h);
        if (n++ % 2 == 0) SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    }
}

std::wstring Archive()
{
    const char* folder = std::getenv("VX_CRASH_FIXTURES");
    std::string unix = folder ? folder : "";
    std::wstring path = L"Z:";
    for (char c : unix) path += c == '/' ? L'\\' : wchar_t(c);
    return path + L"\\good-mx5.7z";
}

void ExpectSame(const std::map<std::wstring, std::string>& want, const std::map<std::wstring, std::string>& got)
{
    for (const auto& [name, what] : want)
    {
        auto it = got.find(name);
        if (it == got.end()) ADD_FAILURE() << "missing " << name;
        else if (it->second != what) ADD_FAILURE() << "differs " << name;
    }
    for (const auto& [name, what] : got)
        if (!want.count(name)) ADD_FAILURE() << "left over " << name;
}

TEST(Crash, AReinstallKilledAtAnyStepIsTakenBackWhole)
{
    const std::wstring archive = Archive();
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(archive.c_str())) << "fixture missing";
    const std::wstring dest = MakeTestFolder(L"crash") + L"\\Kestvane";
    ASSERT_EQ(0u, StartChild(archive, dest, 0, 0)) << "the first installation";
    const std::map<std::wstring, std::string> installed = Snapshot(dest);

    Age(dest);
    const std::map<std::wstring, std::string> before = Snapshot(dest);
    size_t moment = 1;
    for (;; ++moment)
    {
        SCOPED_TRACE(moment);
        const DWORD code = StartChild(archive, dest, moment, 0, Moments::AroundItems);
        if (code == 0) break;  // past the last step: the reinstall finished and was kept
        ASSERT_EQ(kKilled, code);
        EXPECT_LE(1, RecoverUnfinishedRuns({}));
        ExpectSame(before, Snapshot(dest));
        if (HasFailure()) return;
    }
    // One step per file it replaced (the record is not replaced by the payload), then the two
    // places of the entry and the two menu links; the entry and the links that were there are
    // copied aside first, each copy named before it is made.
    size_t files = 0;
    for (const auto& [name, what] : before) files += name.compare(0, 5, L"dest\\") == 0 && what != "folder";
    EXPECT_EQ(2 * (files - 1 + 4 + 3), moment - 1) << "moments killed at";
    // Kept: the product's files as the first installation wrote them, nothing left beside them
    // (the record and the links are written anew, with times of their own).
    auto productFiles = [](std::map<std::wstring, std::string> snap) {
        snap.erase(L"dest\\VXInstall.rec");
        for (auto it = snap.begin(); it != snap.end();)
            it = it->first.compare(0, 4, L"menu") == 0 ? snap.erase(it) : std::next(it);
        return snap;
    };
    ExpectSame(productFiles(installed), productFiles(Snapshot(dest)));

    // Inside the extraction, at a spread of moments.
    for (uint64_t at : {uint64_t(1), uint64_t(4096), uint64_t(65536), uint64_t(200000)})
    {
        SCOPED_TRACE(at);
        Age(dest);
        const std::map<std::wstring, std::string> aged = Snapshot(dest);
        const DWORD code = StartChild(archive, dest, 0, at);
        ASSERT_TRUE(code == kKilled || code == 0) << code;
        if (code == 0) continue;  // the payload is smaller than that
        EXPECT_LE(1, RecoverUnfinishedRuns({}));
        ExpectSame(aged, Snapshot(dest));
    }
}

// A record that cannot be written (a folder holds its name) is a failure of the installation:
// everything the run made is taken back, the entry and the links with it.
TEST(Crash, ARecordThatCannotBeWrittenTakesTheInstallationBack)
{
    const std::wstring archive = Archive();
    const std::wstring dest = MakeTestFolder(L"no-record") + L"\\Kestvane";
    ASSERT_TRUE(CreateDirectoryW(dest.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((dest + L"\\VXInstall.rec").c_str(), nullptr));
    const std::map<std::wstring, std::string> before = Snapshot(dest);
    EXPECT_EQ(4u, StartChild(archive, dest, 0, 0)) << "the child's code for a run not kept";
    ExpectSame(before, Snapshot(dest));
    EXPECT_FALSE(RecoverJournal(dest.c_str()).found) << "a journal was left";
}

// An installation into another folder than the one already on the machine: the old one goes,
// through its record, within the same run. Failed, or killed at any step and recovered, the
// machine holds the old installation whole and nothing of the new one; kept, the new one alone,
// with nothing of the old one left over. The new folder is named by no entry until the run
// writes one, and its first steps (the folders made for it) come before its journal exists:
// the next start finds them through the run's marker.
TEST(Crash, AnInstallElsewhereKilledAtAnyStepLeavesOneInstallationWhole)
{
    const std::wstring archive = Archive();
    const std::wstring base = MakeTestFolder(L"elsewhere");
    const std::wstring first = base + L"\\first\\Kestvane", second = base + L"\\second\\Kestvane";
    ASSERT_EQ(0u, StartChild(archive, first, 0, 0)) << "the first installation";
    const std::map<std::wstring, std::string> before = Snapshot(base);

    // A file of the first installation held open (the product runs): the run fails and is taken
    // back whole.
    HANDLE held = CreateFileW((first + L"\\bin\\cryptsp.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_EQ(4u, StartChild(archive, second, 0, 0)) << "the child's code for a run not kept";
    CloseHandle(held);
    ExpectSame(before, Snapshot(base));
    EXPECT_FALSE(RecoverJournal(second.c_str()).found) << "a journal was left";

    size_t step = 1;
    for (;; ++step)
    {
        SCOPED_TRACE(step);
        const DWORD code = StartChild(archive, second, step, 0);
        if (code == 0) break;  // past the last step: kept
        ASSERT_EQ(kKilled, code);
        EXPECT_LE(1, RecoverUnfinishedRuns({}));
        ExpectSame(before, Snapshot(base));
        if (HasFailure()) return;
    }
    // Among the steps: each file the new installation wrote, and each of the old one's (its
    // record with them) stepping aside.
    size_t files = 0;
    const std::wstring firstKey = L"dest\\first";
    for (const auto& [name, what] : before) files += name.compare(0, firstKey.size(), firstKey) == 0 && what != "folder";
    EXPECT_LE(2 * files - 1, step - 1) << "steps killed at";
    const std::map<std::wstring, std::string> after = Snapshot(base);
    for (const auto& [name, what] : after)
    {
        EXPECT_NE(0, name.compare(0, firstKey.size(), firstKey)) << "left of the first installation: " << name;
        EXPECT_EQ(std::wstring::npos, name.find(L".~vx")) << "left over: " << name;
        if (name.compare(0, 5, L"HKLM|") == 0 || name.compare(0, 5, L"HKCU|") == 0)
        {
            EXPECT_EQ(std::string::npos, what.find(std::string("f\0i\0r\0s\0t\0", 10)))  // UTF-16 text
                << "the entry still names the first folder: " << name;
        }
    }
    EXPECT_TRUE(after.count(L"dest\\second\\Kestvane\\VXInstall.rec")) << "the second installation has no record";
}

} // namespace
