#include "InstallJournal.h"

#include "JournalFile.h"
#include "RunMarker.h"
#include "SetupPaths.h"
#include "UnzipCore7z.h"

#include <windows.h>

#include <string>

const wchar_t kBackupSuffix[] = L".~vxold";
const wchar_t kTemporarySuffix[] = L".~vxnew";

namespace {

bool Gone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

bool Exists(const CUIString& path) { return GetFileAttributesW(ExtendedPath(path)) != INVALID_FILE_ATTRIBUTES; }

// Deletes the file (or the link itself, never what it leads to), read-only or not.
bool DeleteIfThere(const CUIString& path)
{
    const CUIString extended = ExtendedPath(path);
    const DWORD attributes = GetFileAttributesW(extended);
    if (attributes == INVALID_FILE_ATTRIBUTES) return Gone(GetLastError());
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(extended, attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    if (DeleteFileW(extended) || Gone(GetLastError())) return true;
    const DWORD error = GetLastError();
    if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(extended, attributes);  // held: it keeps what it had
    SetLastError(error);
    return false;
}

bool RemoveFolderIfThere(const CUIString& path)
{
    return RemoveDirectoryW(ExtendedPath(path)) || Gone(GetLastError());
}

// "HKLM\subkey" or "HKCU\subkey" as a root and a subkey; false for anything else.
bool SplitEntry(const CUIString& text, HKEY* root, CUIString* subkey)
{
    if (text.left(5) == L"HKLM\\") *root = HKEY_LOCAL_MACHINE;
    else if (text.left(5) == L"HKCU\\") *root = HKEY_CURRENT_USER;
    else return false;
    *subkey = text.mid(5);
    return !subkey->is_empty();
}

bool KeyThere(HKEY root, const CUIString& subkey)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

bool DeleteKeyIfThere(HKEY root, const CUIString& subkey)
{
    LSTATUS removed = RegDeleteTreeW(root, subkey);
    if (removed == ERROR_SUCCESS || removed == ERROR_FILE_NOT_FOUND) removed = RegDeleteKeyW(root, subkey);
    return removed == ERROR_SUCCESS || removed == ERROR_FILE_NOT_FOUND;
}

// `to` made anew as a copy of `from`, values and subkeys.
bool CopyKey(HKEY root, const CUIString& from, const CUIString& to)
{
    if (!DeleteKeyIfThere(root, to)) return false;
    HKEY source = nullptr, target = nullptr;
    if (RegOpenKeyExW(root, from, 0, KEY_READ, &source) != ERROR_SUCCESS) return false;
    bool ok = RegCreateKeyExW(root, to, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &target, nullptr) == ERROR_SUCCESS;
    ok = ok && RegCopyTreeW(source, nullptr, target) == ERROR_SUCCESS;
    RegCloseKey(source);
    if (target) RegCloseKey(target);
    return ok;
}

// The file's bytes on the disk, not only in the system's cache. A read-only file is opened for
// writing for the flush only; it keeps its attributes.
bool FlushFile(const CUIString& path)
{
    const CUIString extended = ExtendedPath(path);
    const DWORD attributes = GetFileAttributesW(extended);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly) SetFileAttributesW(extended, attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    HANDLE file = CreateFileW(extended, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool flushed = false;
    if (file != INVALID_HANDLE_VALUE)
    {
        flushed = FlushFileBuffers(file) != FALSE;
        CloseHandle(file);
    }
    if (readOnly) SetFileAttributesW(extended, attributes);
    return flushed;
}

bool FlushKey(HKEY root, const CUIString& subkey)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    const bool flushed = RegFlushKey(key) == ERROR_SUCCESS;
    RegCloseKey(key);
    return flushed;
}

bool Written(HANDLE file, const std::string& bytes)
{
    DWORD put = 0;
    return WriteFile(file, bytes.data(), DWORD(bytes.size()), &put, nullptr) && put == bytes.size();
}

bool FlushedWrite(HANDLE file, const std::string& bytes)
{
    return Written(file, bytes) && FlushFileBuffers(file);
}

// Whether the step an item names destroys what was there: a file or link that steps aside for
// a new one, an entry that is overwritten. Such an item must be on the disk itself before the
// step, so that even a power cut leaves it listed. An item that only creates (a folder, a new
// file, link or entry) needs no flush: once written, its bytes are the system's, so a killed
// process loses none of them; only a power cut may lose the last of them, and what they name
// is then left over, nothing is lost. A flush writes out all that came before it as well.
bool FlushBefore(const JournalItem& item)
{
    switch (item.kind)
    {
    case JournalKind::ReplacedFile:
    case JournalKind::RetiredFile:
    case JournalKind::Discard: return true;
    case JournalKind::Link:
    case JournalKind::Entry: return item.existed;
    case JournalKind::Folder:
    case JournalKind::File:
    case JournalKind::MenuFolder:
    case JournalKind::PendingCopy: return false;  // a copy that a power cut leaves is left over, not lost
    }
    return true;
}

} // namespace

bool UndoJournalItem(const JournalItem& item)
{
    switch (item.kind)
    {
    case JournalKind::PendingCopy:  // never completed: the original is untouched, the copy goes
    case JournalKind::Discard:
    {
        // The run was kept: what it set aside goes now, whether this run or the next start ends it.
        HKEY root = nullptr;
        CUIString subkey;
        if (SplitEntry(item.path, &root, &subkey)) return DeleteKeyIfThere(root, subkey);
        return DeleteIfThere(item.path);
    }
    case JournalKind::File: return DeleteIfThere(item.path);
    case JournalKind::ReplacedFile:
    {
        // The new bytes may lie half-written beside the file; the old ones are under the file's
        // own name until they step aside to the backup, and under the backup's after that.
        DeleteIfThere(item.path + kTemporarySuffix);
        const CUIString backup = item.backup.is_empty() ? item.path + kBackupSuffix : item.backup;
        if (!Exists(backup)) return true;
        if (!DeleteIfThere(item.path)) return false;
        return MoveFileExW(ExtendedPath(backup), ExtendedPath(item.path), 0) != 0;
    }
    case JournalKind::Link:
    {
        // One that was there before gets its old bytes back, when they were kept.
        const CUIString backup = item.path + kBackupSuffix;
        if (!item.existed || !Exists(backup)) return item.existed ? true : DeleteIfThere(item.path);
        if (!DeleteIfThere(item.path)) return false;
        return MoveFileExW(ExtendedPath(backup), ExtendedPath(item.path), 0) != 0;
    }
    case JournalKind::RetiredFile:
    {
        // Written down before the rename: until the backup is there, the file has not moved.
        const CUIString backup = item.path + kBackupSuffix;
        if (!Exists(backup)) return true;
        return MoveFileExW(ExtendedPath(backup), ExtendedPath(item.path), 0) != 0;
    }
    case JournalKind::Folder:
    case JournalKind::MenuFolder: return RemoveFolderIfThere(item.path);
    case JournalKind::Entry:
    {
        HKEY root = nullptr;
        CUIString subkey;
        if (!SplitEntry(item.path, &root, &subkey)) return false;
        if (!item.existed) return DeleteKeyIfThere(root, subkey);
        // The entry another installation had gets its values back, when they were kept.
        const CUIString backup = subkey + kBackupSuffix;
        if (!KeyThere(root, backup)) return true;
        return CopyKey(root, backup, subkey) && DeleteKeyIfThere(root, backup);
    }
    }
    return false;
}

std::vector<JournalItem> WithoutCompletedCopies(const std::vector<JournalItem>& items)
{
    std::vector<JournalItem> left;
    for (size_t i = 0; i < items.size(); ++i)
    {
        bool completed = false;
        for (size_t later = i + 1; items[i].kind == JournalKind::PendingCopy && later < items.size() && !completed; ++later)
            completed = !items[later].backup.is_empty() && items[later].backup.compare_no_case(items[i].path) == 0;
        if (!completed) left.push_back(items[i]);
    }
    return left;
}

CInstallJournal::~CInstallJournal()
{
    if (m_handle) CloseHandle(m_handle);
}

bool CInstallJournal::Persist(const CUIString& file)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_handle) CloseHandle(m_handle);
    m_handle = nullptr;
    // Another folder this time (the user chose again): the list moves there.
    if (!m_file.is_empty() && !SamePath(m_file, file)) DeleteFileW(ExtendedPath(m_file));
    m_file = file;
    RewriteLocked();
    if (m_writeFailed)
    {
        m_file.empty();
        m_writeFailed = false;
        return false;
    }
    return true;
}

bool CInstallJournal::WriteFailed() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_writeFailed;
}

// Writes the items not kept yet to the file anew: a new file beside it, flushed, then moved over
// it, so that a kill meanwhile leaves the old list or the new one, never a mix. Nothing left to
// take back: no file.
void CInstallJournal::RewriteLocked()
{
    if (m_file.is_empty()) return;
    if (m_handle) CloseHandle(m_handle);
    m_handle = nullptr;
    const CUIString target = ExtendedPath(m_file);
    if (m_keptUpTo >= m_items.size())
    {
        if (!DeleteFileW(target) && !Gone(GetLastError())) m_writeFailed = true;
        return;
    }
    std::string bytes = kJournalMagic;
    for (size_t i = m_keptUpTo; i < m_items.size(); ++i) bytes += JournalLine(m_items[i]);
    const CUIString fresh = target + L".new";
    HANDLE out = CreateFileW(fresh, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = out != INVALID_HANDLE_VALUE && FlushedWrite(out, bytes);
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    ok = ok && MoveFileExW(fresh, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok)
    {
        DeleteFileW(fresh);
        m_writeFailed = true;
        return;
    }
    HANDLE append = CreateFileW(target, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (append == INVALID_HANDLE_VALUE) m_writeFailed = true;
    else m_handle = append;
}

void CInstallJournal::ReleaseFileIn(const CUIString& folder)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_file.is_empty()) return;
    const int slash = NormalizePath(m_file).reverse_find(L'\\');
    if (slash < 0 || !SamePath(NormalizePath(m_file).left(slash), folder)) return;
    if (m_handle) CloseHandle(m_handle);
    m_handle = nullptr;
    DeleteFileW(ExtendedPath(m_file));
}

void CInstallJournal::Append(const JournalItem& item)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_stepHook) m_stepHook(m_items.size() + 1, false);
    m_items.push_back(item);
    // In memory only until Persist names the file.
    if (!m_file.is_empty())
    {
        LARGE_INTEGER started = {}, ended = {}, frequency = {};
        QueryPerformanceCounter(&started);
        bool flush = true;
        if (m_handle == nullptr) RewriteLocked();  // the whole list anew, flushed
        else
        {
            const std::string line = JournalLine(item);
            flush = FlushBefore(item);
            const bool ok = flush ? FlushedWrite(m_handle, line) : Written(m_handle, line);
            if (!ok) m_writeFailed = true;
        }
        QueryPerformanceCounter(&ended);
        ++m_figures.written;
        if (flush) ++m_figures.flushed;
        if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0)
            m_figures.microseconds += uint64_t(ended.QuadPart - started.QuadPart) * 1000000u / uint64_t(frequency.QuadPart);
    }
    if (m_stepHook) m_stepHook(m_items.size(), true);
}

bool CInstallJournal::CopyAside(const CUIString& copy, const std::function<bool()>& make)
{
    const JournalItem pending{copy, JournalKind::PendingCopy, CUIString(), false};
    Append(pending);
    if (WriteFailed()) return false;
    if (make()) return true;
    UndoJournalItem(pending);
    return false;
}

void CInstallJournal::OnLibraryReport(const wchar_t* path, int kind)
{
    if (path == nullptr || *path == L'\0') return;
    if (kind == VX7Z_NOT_CREATED)
    {
        Retract(path);
        return;
    }
    JournalItem item;
    item.path = path;
    if (kind == VX7Z_CREATED_FOLDER) item.kind = JournalKind::Folder;
    else if (kind == VX7Z_REPLACED_FILE) item.kind = JournalKind::ReplacedFile;
    else item.kind = JournalKind::File;
    if (item.kind == JournalKind::ReplacedFile)
    {
        item.backup = item.path + kBackupSuffix;
        // Left by a run of an older installer; the name must be free, so that a backup found
        // later is the one this run made.
        if (!DeleteIfThere(item.backup))
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_writeFailed = true;
        }
    }
    Append(item);
}

// The library reported a folder or file and then did not make it (another program did, or the
// creation failed): the newest such item not kept yet is forgotten, on disk too, so that no
// rollback ever removes what is not ours.
void CInstallJournal::Retract(const CUIString& path)
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (size_t i = m_items.size(); i > m_keptUpTo; --i)
    {
        const JournalItem& item = m_items[i - 1];
        if ((item.kind != JournalKind::File && item.kind != JournalKind::Folder) || item.path != path.data()) continue;
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i - 1));
        RewriteLocked();
        return;
    }
}

void CInstallJournal::AddFolder(const wchar_t* path) { Append(JournalItem{path, JournalKind::Folder, CUIString(), false}); }

void CInstallJournal::AddFile(const wchar_t* path) { Append(JournalItem{path, JournalKind::File, CUIString(), false}); }

void CInstallJournal::AddLink(const wchar_t* path, bool existed)
{
    JournalItem item{path, JournalKind::Link, CUIString(), existed};
    // A link about to be overwritten is small: its old bytes are copied aside first.
    const CUIString copy = item.path + kBackupSuffix;
    if (existed && CopyAside(copy, [&] {
            return CopyFileW(ExtendedPath(item.path), ExtendedPath(copy), FALSE) && FlushFile(copy);
        }))
        item.backup = copy;
    Append(item);
}

void CInstallJournal::AddMenuFolder(const wchar_t* path)
{
    Append(JournalItem{path, JournalKind::MenuFolder, CUIString(), false});
}

void CInstallJournal::AddEntry(const wchar_t* rootAndSubkey, bool existed)
{
    JournalItem item{rootAndSubkey, JournalKind::Entry, CUIString(), existed};
    // An entry about to be overwritten is copied aside first, to a sibling key.
    HKEY root = nullptr;
    CUIString subkey;
    if (existed && SplitEntry(item.path, &root, &subkey) && CopyAside(item.path + kBackupSuffix, [&] {
            return CopyKey(root, subkey, subkey + kBackupSuffix) && FlushKey(root, subkey + kBackupSuffix);
        }))
        item.backup = item.path + kBackupSuffix;
    Append(item);
}

bool CInstallJournal::RetireFile(const wchar_t* path)
{
    JournalItem item{path, JournalKind::RetiredFile, CUIString(), false};
    item.backup = item.path + kBackupSuffix;
    // A backup found later must be the one this run made.
    if (!DeleteIfThere(item.backup)) return false;
    Append(item);
    if (WriteFailed()) return false;
    return MoveFileExW(ExtendedPath(item.path), ExtendedPath(item.backup), 0) != 0;
}

bool CInstallJournal::RetireEntry(const wchar_t* rootAndSubkey)
{
    JournalItem item{rootAndSubkey, JournalKind::Entry, CUIString(), true};
    HKEY root = nullptr;
    CUIString subkey;
    if (!SplitEntry(item.path, &root, &subkey)) return false;
    // The copy is complete before the entry is written down as stepped aside: a kill during
    // the copy leaves a part of it, which must never be taken for the entry.
    item.backup = item.path + kBackupSuffix;
    if (!CopyAside(item.backup, [&] {
            return CopyKey(root, subkey, subkey + kBackupSuffix) && FlushKey(root, subkey + kBackupSuffix);
        }))
        return false;
    Append(item);
    return !WriteFailed() && DeleteKeyIfThere(root, subkey);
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

JournalWriteFigures CInstallJournal::WriteFigures() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_figures;
}

size_t CInstallJournal::Mark()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_writeFailed = false;
    return m_items.size();
}

bool CInstallJournal::Rollback(size_t from, const std::function<void(size_t, size_t)>& progress)
{
    std::vector<JournalItem> undo;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (from >= m_items.size())
        {
            SettleLocked();
            return true;
        }
        undo = WithoutCompletedCopies(std::vector<JournalItem>(m_items.begin() + static_cast<std::ptrdiff_t>(from), m_items.end()));
    }
    // Newest first: a folder is emptied before it is removed, a file before its folder.
    std::vector<JournalItem> kept;
    const size_t total = undo.size();
    size_t undone = 0;
    for (auto it = undo.rbegin(); it != undo.rend(); ++it)
    {
        // The folder that holds the file is the last this run made that it takes back: once all
        // else is undone the file goes, so that the folder is empty.
        if (it->kind == JournalKind::Folder && kept.empty()) ReleaseFileIn(it->path);
        if (!UndoJournalItem(*it)) kept.insert(kept.begin(), *it);
        ++undone;
        if (progress) progress(undone, total);
    }
    std::lock_guard<std::mutex> hold(m_lock);
    m_items.resize(from);
    m_items.insert(m_items.end(), kept.begin(), kept.end());
    if (m_keptUpTo > from) m_keptUpTo = from;
    RewriteLocked();
    SettleLocked();
    return kept.empty();
}

void CInstallJournal::SettleLocked()
{
    if (m_keptUpTo < m_items.size()) return;
    if (!m_file.is_empty() && GetFileAttributesW(ExtendedPath(m_file)) != INVALID_FILE_ATTRIBUTES) return;
    DeleteRunMarker();
}

void CInstallJournal::Commit(size_t from)
{
    // A power cut after the backups went must not find the new bytes of a replaced file still
    // in the cache: they are flushed first. New files (nothing of the old is lost with them)
    // are not, so a fresh install pays nothing for this.
    std::vector<CUIString> replaced;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (size_t i = from; i < m_items.size(); ++i)
            if (m_items[i].kind == JournalKind::ReplacedFile) replaced.push_back(m_items[i].path);
    }
    const std::function<bool(const CUIString&)> flush = m_flushFile ? m_flushFile : &FlushFile;
    for (const CUIString& path : replaced) flush(path);
    std::vector<JournalItem> discards;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (size_t i = from; i < m_items.size(); ++i)
            if (!m_items[i].backup.is_empty())
                discards.push_back(JournalItem{m_items[i].backup, JournalKind::Discard, CUIString(), false});
        // The file first: from now on it lists only the backups, so that a recovery deletes
        // them rather than taking the kept run back.
        m_keptUpTo = m_items.size();
        m_items.insert(m_items.end(), discards.begin(), discards.end());
        RewriteLocked();
    }
    std::vector<JournalItem> left;
    for (const JournalItem& discard : discards)
        if (!UndoJournalItem(discard)) left.push_back(discard);
    std::lock_guard<std::mutex> hold(m_lock);
    m_items.resize(m_keptUpTo);
    m_items.insert(m_items.end(), left.begin(), left.end());
    RewriteLocked();
    SettleLocked();
}
