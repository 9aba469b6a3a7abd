// CInstallJournal: everything one run of the installer created, replaced or registered on the
// machine, in the order it happened, so that the run can be undone (a cancel, a failure, a kill)
// or recorded (the uninstaller's list). The extraction library reports from its own threads and
// the wizard from the UI thread: every operation takes the journal's lock.
//
// Write-ahead: once Persist has named a file, every item is appended to it before the step it
// names is taken, so that a run killed at any moment leaves a file that RecoverJournal
// (JournalRecovery.h) takes back at the next start. An item whose step destroys something (a
// replaced file, an overwritten link or entry) is also flushed to the disk first, and with it
// all before it: a power cut may lose only the last items that create, never one that lets
// old bytes step aside. The file holds what the run
// has not kept yet; Commit and Rollback shorten it, and it is deleted once nothing is left.
//
// A file the extraction replaces is never written into: the library writes the new bytes to
// "NAME.~vxnew" and, once they are complete, renames the old file to "NAME.~vxold" and the new
// one to NAME. Undoing the run renames the backup back (bytes, times and attributes with it);
// keeping the run deletes the backups. The files of an installation in another folder that the
// run replaces step aside the same way, by a rename to their backups.
#pragma once

#include "core/UIString.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <mutex>
#include <vector>

using Lomar::CUIString;

enum class JournalKind
{
    Folder,        // a folder that did not exist before the run
    File,          // a file that did not exist before the run
    ReplacedFile,  // a file that existed and is replaced; `backup` holds its old bytes once it stepped aside
    Link,          // a shortcut file written by the run (desktop or Programs menu)
    MenuFolder,    // a Programs-menu folder the run created
    Entry,         // an uninstall entry written by the run: "HKLM\subkey" or "HKCU\subkey"
    RetiredFile,   // a file or link of the installation in another folder that this run replaces:
                   // renamed to `backup`, deleted once the run is kept
    Discard,       // the run is kept: a backup still to be deleted (taking it back deletes it too)
    PendingCopy,   // a copy aside about to be made of a link or entry that is overwritten or retired
                   // (`path` is the copy's name): taken back, the copy goes unless the item that
                   // names it as its backup follows (then the copy is complete, and that item's)
};

struct JournalItem
{
    CUIString path;
    JournalKind kind = JournalKind::File;
    CUIString backup;      // ReplacedFile, and a Link or Entry that was there before: path + ".~vxold"
    bool existed = false;  // Link, Entry: there was one of that name before (it was overwritten)
};

extern const wchar_t kBackupSuffix[];     // ".~vxold"
extern const wchar_t kTemporarySuffix[];  // ".~vxnew"

// Undoes one item; true when the machine holds what it held before the item. Shared with the
// recovery of a killed run, which undoes the same items read back from the file.
bool UndoJournalItem(const JournalItem& item);
// The items without the pending copies that were completed (a later item names the copy as its
// backup): what is taken back, newest first, by a rollback and by the recovery alike.
std::vector<JournalItem> WithoutCompletedCopies(const std::vector<JournalItem>& items);

// What writing the file has cost the run: the extraction waits for each item it reports.
struct JournalWriteFigures
{
    size_t written = 0;         // items appended to the file
    size_t flushed = 0;         // of them, flushed to the disk before their step
    uint64_t microseconds = 0;  // spent writing and flushing them
};

class CInstallJournal
{
public:
    CInstallJournal() = default;
    CInstallJournal(const CInstallJournal&) = delete;
    CInstallJournal& operator=(const CInstallJournal&) = delete;
    ~CInstallJournal();

    // From now on keeps the items not kept yet in `file` too (written anew at once). False when
    // the file cannot be written; the journal then stays in memory only.
    bool Persist(const CUIString& file);
    // True when an item could not be written to the file: the step it names must not be taken.
    bool WriteFailed() const;
    // Called with the item's number right before it is written down (`written` false: after
    // all the step before did) and once it is (true: on disk when persisting, before its step
    // is taken); the crash tests end the process there. Set before the run starts; may be empty.
    void SetStepHook(std::function<void(size_t count, bool written)> hook) { m_stepHook = std::move(hook); }
    // How Commit makes a replaced file's new bytes durable (the tests watch when it is called);
    // FlushFileBuffers on the file by default. Set before the run starts.
    void SetFileFlusher(std::function<bool(const CUIString& path)> flusher) { m_flushFile = std::move(flusher); }

    // The extraction library's onCreated report (Vx7zCreatedKind). For a replaced file, a stale
    // backup of an earlier run is removed first: the backup's name must be free for the library.
    // VX7Z_NOT_CREATED takes back the report of a folder or file that was not made after all.
    void OnLibraryReport(const wchar_t* path, int kind);

    void AddFolder(const wchar_t* path);
    void AddFile(const wchar_t* path);
    void AddLink(const wchar_t* path, bool existed);
    void AddMenuFolder(const wchar_t* path);
    void AddEntry(const wchar_t* rootAndSubkey, bool existed);

    // The installation in another folder goes within this run: the file (or link) is written
    // down, then renamed to its backup; the entry at "HKLM\subkey" or "HKCU\subkey" is written
    // down, copied aside and deleted. False when it could not step aside (it stays where it was).
    bool RetireFile(const wchar_t* path);
    bool RetireEntry(const wchar_t* rootAndSubkey);

    // What the run created, in order (a copy: the journal may grow meanwhile).
    std::vector<JournalItem> Items() const;
    // The same, one kind at a time.
    std::vector<CUIString> Paths(JournalKind kind) const;
    size_t Count() const;
    JournalWriteFigures WriteFigures() const;

    // Marks the start of an attempt: Rollback and Commit act on what came after the last mark.
    size_t Mark();

    // Undoes everything recorded since `from`, newest first: created files, links and entries
    // deleted, replaced files given back their old bytes, created folders removed when empty.
    // `progress` (may be empty) gets (undone, total) after each item. Returns false when
    // something could not be undone (a file in use, a folder that holds what the run did not
    // create); what was undone is forgotten either way, what was not stays listed.
    bool Rollback(size_t from = 0, const std::function<void(size_t undone, size_t total)>& progress = {});
    // Keeps what was recorded since `from`: the new bytes of every replaced file are flushed to
    // the disk first (their old bytes go next), then the file on disk lists only the backups to
    // delete, which are then deleted; it is deleted once they are all gone. A kill meanwhile,
    // or a backup held open, leaves them listed, and the next start's recovery deletes them.
    void Commit(size_t from = 0);
    // Rollback and Commit end so: once nothing is left to keep or take back, and the file is
    // gone, the run's marker (RunMarker.h) goes too.

private:
    void Append(const JournalItem& item);
    // Names `copy` in the journal, then makes it with `make` (complete and on the disk when it
    // returns true); a copy not made whole is deleted at once. True when it is there.
    bool CopyAside(const CUIString& copy, const std::function<bool()>& make);
    void Retract(const CUIString& path);
    void RewriteLocked();
    void SettleLocked();
    // Deletes the file when it lies in `folder`, which is about to be removed.
    void ReleaseFileIn(const CUIString& folder);

    mutable std::mutex m_lock;
    std::vector<JournalItem> m_items;
    size_t m_keptUpTo = 0;  // items before this index are kept: the file no longer lists them
    CUIString m_file;       // the write-ahead file; empty when in memory only
    void* m_handle = nullptr;  // open on m_file while persisting
    bool m_writeFailed = false;
    JournalWriteFigures m_figures;
    std::function<void(size_t, bool)> m_stepHook;
    std::function<bool(const CUIString&)> m_flushFile;  // empty: FlushFile
};
