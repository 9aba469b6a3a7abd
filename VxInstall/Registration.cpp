/*
 * Makes an installation known to the system, then decides whether the finished run is kept.
 * RegisterInstallation notes in the journal whether each uninstall key already existed, writes the
 * entry, and puts the menu links in the scope the entry reached. FinishInstallation calls it,
 * retires an installation found in another folder, writes the install record, and commits the
 * journal only when every step succeeded; any failure rolls the journal back and returns at once.
 */
#include "Registration.h"

#include "InstallRecordFile.h"
#include "Retirement.h"
#include "SetupPaths.h"

#include <shlobj.h>

namespace {
// Returns false both when the key is absent and when it cannot be opened for querying; only
// existence matters, so the handle is closed at once.
bool KeyExists(HKEY root, const CUIString& subkey)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}
} // namespace

InstallRegistration RegisterInstallation(const wchar_t* installDir, CInstallJournal* journal)
{
    return RegisterInstallation(installDir, IsRunningUnderWow64(), &CreateKeyForWriting, journal);
}

InstallRegistration RegisterInstallation(const wchar_t* installDir, bool wow64, KeyCreateFn createKey, CInstallJournal* journal)
{
    CUIString dir(installDir);
    InstallRegistration done;
    if (journal)
    {
        // The journal learns whether each key was there before the entry is written, so a rollback
        // can tell a key this run made from an older one.
        journal->AddEntry(EntryJournalKey(wow64 ? RecordEntry::MachineWow6432 : RecordEntry::Machine),
                          KeyExists(HKEY_LOCAL_MACHINE, UninstallSubkey(wow64)));
        journal->AddEntry(EntryJournalKey(RecordEntry::CurrentUser), KeyExists(HKEY_CURRENT_USER, UserUninstallSubkey()));
    }
    done.entryPlace = WriteUninstallEntry(dir, wow64, createKey);
    // Whoever could not write the machine-wide list cannot write the common menu either.
    int programs = done.entryPlace == UninstallEntryPlace::Machine ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS;
    done.menu = CreateProgramsShortcuts(programs, dir + L"\\VXApp.exe", dir + L"\\VXUnInstall.exe", dir, L"Ostrel", journal);
    return done;
}

FinishedInstallation FinishInstallation(const wchar_t* installDir, CInstallJournal& journal, KeyCreateFn createKey)
{
    FinishedInstallation finished;
    CUIString dir(installDir);
    // Read before the entry is written over. One folder inside the other is one installation
    // grown, not two: nothing is retired then.
    const CUIString other = ExistingInstallation();
    // Example: with other D:\App and dir D:\App\sub, one is inside the other, so elsewhere is
    // false and nothing is retired.
    const bool elsewhere = !other.is_empty() && !SamePath(other, dir) && !IsInsideFolder(other, dir) &&
                           !IsInsideFolder(dir, other);
    finished.registration = RegisterInstallation(dir, IsRunningUnderWow64(), createKey, &journal);
    if (finished.registration.entryPlace == UninstallEntryPlace::Failed)
    {
        finished.entryFailed = true;
        finished.undone = journal.Rollback(0);
        return finished;
    }
    Retirement retired;
    if (elsewhere) retired = RetireInstallation(other, journal);
    if (!retired.ok)
    {
        // The error is read before the rollback, whose calls could overwrite it.
        finished.recordError = GetLastError();
        finished.retireFailedPath = retired.failedPath;
        finished.undone = journal.Rollback(0);
        return finished;
    }
    InstallRecord record = RecordOfJournal(dir, journal.Items(), finished.registration.entryPlace, IsRunningUnderWow64());
    if (WriteInstallRecordFile(dir, record))
    {
        // Commit follows only a written record, and the retired folders go only after the commit,
        // so no earlier failure removes them.
        journal.Commit(0);
        RemoveRetiredFolders(retired);
        finished.kept = true;
        return finished;
    }
    finished.recordError = GetLastError();
    finished.undone = journal.Rollback(0);
    return finished;
}
