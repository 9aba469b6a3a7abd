#include "InstallJournal.h"

#include "UnzipCore7z.h"

#include <windows.h>

#include <memory>
#include <new>

namespace {

struct HandleCloser
{
    void operator()(HANDLE h) const
    {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};
using ScopedHandle = std::unique_ptr<void, HandleCloser>;

// Copies the file's bytes, times and attributes to a new file. The source is opened sharing
// everything: the extraction library holds it open while it reports.
bool CopyWithTimes(const wchar_t* from, const wchar_t* to)
{
    ScopedHandle source(CreateFileW(from, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (source.get() == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(source.get(), &info)) return false;
    const DWORD attributes = info.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    ScopedHandle target(CreateFileW(to, GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (target.get() == INVALID_HANDLE_VALUE) return false;
    const DWORD kChunk = 1 << 20;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kChunk]);
    bool ok = buffer != nullptr;
    while (ok)
    {
        DWORD got = 0;
        if (!ReadFile(source.get(), buffer.get(), kChunk, &got, nullptr))
        {
            ok = false;
            break;
        }
        if (got == 0) break;
        DWORD put = 0;
        ok = WriteFile(target.get(), buffer.get(), got, &put, nullptr) && put == got;
    }
    ok = ok && SetFileTime(target.get(), &info.ftCreationTime, &info.ftLastAccessTime, &info.ftLastWriteTime);
    if (!ok)
    {
        FILE_DISPOSITION_INFO dispose = {TRUE};
        SetFileInformationByHandle(target.get(), FileDispositionInfo, &dispose, sizeof dispose);
        return false;
    }
    target.reset();
    if (attributes) SetFileAttributesW(to, attributes);
    return true;
}

bool Gone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

bool DeleteIfThere(const wchar_t* path)
{
    SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
    return DeleteFileW(path) || Gone(GetLastError());
}

bool RemoveFolderIfThere(const wchar_t* path) { return RemoveDirectoryW(path) || Gone(GetLastError()); }

// Undoes one item; true when the machine holds what it held before the item.
bool Undo(const JournalItem& item)
{
    switch (item.kind)
    {
    case JournalKind::File: return DeleteIfThere(item.path);
    case JournalKind::ReplacedFile:
        if (item.backup.is_empty()) return false;
        SetFileAttributesW(item.path, FILE_ATTRIBUTE_NORMAL);
        return MoveFileExW(item.backup, item.path, MOVEFILE_REPLACE_EXISTING) != 0;
    case JournalKind::Link: return item.existed ? true : DeleteIfThere(item.path);
    case JournalKind::Folder:
    case JournalKind::MenuFolder: return RemoveFolderIfThere(item.path);
    }
    return false;
}

} // namespace

CUIString CInstallJournal::BackupFor(const wchar_t* path) const
{
    CUIString backup;
    for (unsigned n = 0; n < 1000; ++n)
    {
        if (n == 0) backup.format(L"%s.~vxold", path);
        else backup.format(L"%s.~vxold%u", path, n);
        if (GetFileAttributesW(backup) == INVALID_FILE_ATTRIBUTES && Gone(GetLastError())) return backup;
    }
    return CUIString();
}

void CInstallJournal::OnLibraryReport(const wchar_t* path, int kind)
{
    if (path == nullptr || *path == L'\0') return;
    JournalItem item;
    item.path = path;
    if (kind == VX7Z_CREATED_FOLDER) item.kind = JournalKind::Folder;
    else if (kind == VX7Z_REPLACED_FILE) item.kind = JournalKind::ReplacedFile;
    else item.kind = JournalKind::File;
    DWORD error = 0;
    if (item.kind == JournalKind::ReplacedFile)
    {
        // Outside the lock: the copy takes as long as the file is large.
        CUIString backup = BackupFor(path);
        if (backup.is_empty()) error = ERROR_FILE_EXISTS;
        else if (CopyWithTimes(path, backup)) item.backup = backup;
        else error = GetLastError();
    }
    std::lock_guard<std::mutex> hold(m_lock);
    if (item.kind == JournalKind::ReplacedFile && item.backup.is_empty() && !m_backupFailed)
    {
        m_backupFailed = true;
        m_backupFailedPath = path;
        m_backupError = error;
    }
    m_items.push_back(item);
}

void CInstallJournal::AddFolder(const wchar_t* path)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_items.push_back(JournalItem{path, JournalKind::Folder, CUIString(), false});
}

void CInstallJournal::AddFile(const wchar_t* path)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_items.push_back(JournalItem{path, JournalKind::File, CUIString(), false});
}

void CInstallJournal::AddLink(const wchar_t* path, bool existed)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_items.push_back(JournalItem{path, JournalKind::Link, CUIString(), existed});
}

void CInstallJournal::AddMenuFolder(const wchar_t* path)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_items.push_back(JournalItem{path, JournalKind::MenuFolder, CUIString(), false});
}

std::vector<JournalItem> CInstallJournal::Items() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_items;
}

std::vector<CUIString> CInstallJournal::Paths(JournalKind kind) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<CUIString> paths;
    for (const JournalItem& item : m_items)
        if (item.kind == kind) paths.push_back(item.path);
    return paths;
}

size_t CInstallJournal::Count() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_items.size();
}

bool CInstallJournal::BackupFailed() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_backupFailed;
}

bool CInstallJournal::BackupFailure(CUIString* path, uint32_t* error) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_backupFailed) return false;
    if (path) *path = m_backupFailedPath;
    if (error) *error = m_backupError;
    return true;
}

size_t CInstallJournal::Mark()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_backupFailed = false;
    m_backupFailedPath.empty();
    m_backupError = 0;
    return m_items.size();
}

bool CInstallJournal::Rollback(size_t from, const std::function<void(size_t, size_t)>& progress)
{
    std::vector<JournalItem> undo;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (from >= m_items.size()) return true;
        undo.assign(m_items.begin() + static_cast<std::ptrdiff_t>(from), m_items.end());
        m_items.resize(from);
    }
    // Newest first: a folder is emptied before it is removed, a file before its folder.
    std::vector<JournalItem> kept;
    const size_t total = undo.size();
    size_t undone = 0;
    for (auto it = undo.rbegin(); it != undo.rend(); ++it)
    {
        if (!Undo(*it)) kept.insert(kept.begin(), *it);
        ++undone;
        if (progress) progress(undone, total);
    }
    std::lock_guard<std::mutex> hold(m_lock);
    m_items.insert(m_items.end(), kept.begin(), kept.end());
    return kept.empty();
}

void CInstallJournal::Commit(size_t from)
{
    std::vector<CUIString> backups;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (size_t i = from; i < m_items.size(); ++i)
        {
            if (m_items[i].kind != JournalKind::ReplacedFile || m_items[i].backup.is_empty()) continue;
            backups.push_back(m_items[i].backup);
            m_items[i].backup.empty();
        }
    }
    for (const CUIString& backup : backups) DeleteIfThere(backup);
}
