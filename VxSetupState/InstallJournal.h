// CInstallJournal: everything one run of the installer created or replaced on the machine, in
// the order it happened, so that the run can be undone (a cancel, a failure) or recorded (the
// uninstaller's list). The extraction library reports from its own threads and the wizard from
// the UI thread: every operation takes the journal's lock.
//
// A file the extraction replaces is copied beside itself before the library writes into it;
// undoing the run puts the copy back, keeping the run's changes undone to the byte. Keeping the
// run drops the copies.
#pragma once

#include "core/UIString.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

using Lomar::CUIString;

enum class JournalKind
{
    Folder,        // a folder that did not exist before the run
    File,          // a file that did not exist before the run
    ReplacedFile,  // a file that existed and was overwritten; `backup` holds its old bytes
    Link,          // a shortcut file written by the run (desktop or Programs menu)
    MenuFolder,    // a Programs-menu folder the run created
};

struct JournalItem
{
    CUIString path;
    JournalKind kind = JournalKind::File;
    CUIString backup;   // ReplacedFile: the copy of the old file; empty when none could be made
    bool existed = false;  // Link: a link of that name was there before (it was overwritten)
};

class CInstallJournal
{
public:
    CInstallJournal() = default;
    CInstallJournal(const CInstallJournal&) = delete;
    CInstallJournal& operator=(const CInstallJournal&) = delete;

    // The extraction library's onCreated report (Vx7zCreatedKind). A replaced file is copied
    // first, while it still holds its old bytes; when the copy cannot be made, BackupFailed()
    // turns true and the extraction should be stopped.
    void OnLibraryReport(const wchar_t* path, int kind);

    void AddFolder(const wchar_t* path);
    void AddFile(const wchar_t* path);
    void AddLink(const wchar_t* path, bool existed);
    void AddMenuFolder(const wchar_t* path);

    // What the run created, in order (a copy: the journal may grow meanwhile).
    std::vector<JournalItem> Items() const;
    // The same, one kind at a time.
    std::vector<CUIString> Paths(JournalKind kind) const;
    size_t Count() const;
    bool BackupFailed() const;
    // The first file whose copy could not be made since the last mark, and the Windows error.
    bool BackupFailure(CUIString* path, uint32_t* error) const;

    // Marks the start of an attempt: Rollback and Commit act on what came after the last mark.
    size_t Mark();

    // Undoes everything recorded since `from`, newest first: created files and links deleted,
    // replaced files given back their old bytes, created folders removed when empty. `progress`
    // (may be empty) gets (undone, total) after each item. Returns false when something could
    // not be undone (a file in use, a folder that holds what the run did not create); what
    // was undone is forgotten either way, what was not stays listed.
    bool Rollback(size_t from = 0, const std::function<void(size_t undone, size_t total)>& progress = {});
    // Keeps what was recorded since `from`: the copies of replaced files are deleted.
    void Commit(size_t from = 0);

private:
    CUIString BackupFor(const wchar_t* path) const;

    mutable std::mutex m_lock;
    std::vector<JournalItem> m_items;
    bool m_backupFailed = false;
    CUIString m_backupFailedPath;
    uint32_t m_backupError = 0;
};
