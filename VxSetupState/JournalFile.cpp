/*
 * Turns journal items into text lines, and the bytes of a journal file back into items.
 * JournalLine writes an item as its kind's name, then the "existed" flag for the kinds that carry
 * one, then the path in UTF-8. ParseJournal checks the magic, cuts the bytes at each "\n" and
 * gives each line to ParseLine, which reads it against the same kKinds table. Because both
 * directions share that table, a kind's name and whether it carries a flag are set in one place.
 */
#include "JournalFile.h"

#include <windows.h>

const char kJournalMagic[] = "VXJOURNAL 1\n";

namespace {

std::string Utf8(const CUIString& text)
{
    // The first call measures and the second fills. A failed or empty measure (n of 0) gives an
    // empty string rather than a negative size.
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), text.length(), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), text.length(), &out[0], n, nullptr, nullptr);
    return out;
}

bool FromUtf8(const std::string& text, CUIString* out)
{
    // An empty path is refused, and so is one with more bytes than 32767 characters could take at
    // three bytes each.
    if (text.empty() || text.size() > 32767 * 3) return false;
    // MB_ERR_INVALID_CHARS makes malformed UTF-8 fail here (n <= 0) rather than turn into
    // replacement characters.
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0);
    if (n <= 0) return false;
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), &wide[0], n);
    // Any control character below 0x20 in the path makes the whole line unreadable.
    for (wchar_t c : wide)
        if (c < 0x20) return false;
    *out = wide.c_str();
    return true;
}

struct KindName
{
    JournalKind kind;
    const char* name;
    bool flag;  // the line carries the "existed" flag before the path
};
const KindName kKinds[] = {
    {JournalKind::Folder, "folder", false},     {JournalKind::File, "file", false},
    {JournalKind::ReplacedFile, "replaced", false}, {JournalKind::Link, "link", true},
    {JournalKind::MenuFolder, "menu", false},   {JournalKind::Entry, "entry", true},
    {JournalKind::RetiredFile, "retired", false}, {JournalKind::Discard, "discard", false},
    {JournalKind::PendingCopy, "copying", false},
};

bool ParseLine(const std::string& line, JournalItem* item)
{
    for (const KindName& k : kKinds)
    {
        // The trailing space keeps "file" from matching the start of a longer word; the first name
        // that matches wins.
        const std::string head = std::string(k.name) + " ";
        if (line.compare(0, head.size(), head) != 0) continue;
        std::string rest = line.substr(head.size());
        item->kind = k.kind;
        item->existed = false;
        if (k.flag)
        {
            // The flag is one digit and a space, and at least one path character must follow, so
            // "1 x" is the shortest body that passes.
            if (rest.size() < 3 || (rest[0] != '0' && rest[0] != '1') || rest[1] != ' ') return false;
            item->existed = rest[0] == '1';
            rest = rest.substr(2);
        }
        if (!FromUtf8(rest, &item->path)) return false;
        // The backup is derived, not read: "replaced D:\K\a.exe" gets "D:\K\a.exe" +
        // kBackupSuffix, while a link or entry with flag 0 gets none.
        const bool backedUp = k.kind == JournalKind::ReplacedFile || k.kind == JournalKind::RetiredFile || item->existed;
        item->backup = backedUp ? item->path + kBackupSuffix : CUIString();
        return true;
    }
    return false;
}

} // namespace

std::string JournalLine(const JournalItem& item)
{
    for (const KindName& k : kKinds)
    {
        if (k.kind != item.kind) continue;
        std::string line = std::string(k.name) + " ";
        if (k.flag) line += item.existed ? "1 " : "0 ";
        return line + Utf8(item.path) + "\n";
    }
    // A kind missing from kKinds gives an empty line.
    return std::string();
}

bool ParseJournal(const std::string& bytes, std::vector<JournalItem>* items)
{
    const size_t magic = sizeof kJournalMagic - 1;
    if (bytes.size() > kMaxJournalBytes || bytes.compare(0, magic, kJournalMagic) != 0) return false;
    size_t at = magic;
    while (at < bytes.size())
    {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos) break;  // cut short by a kill: never written whole
        // A power cut can leave the tail that was not flushed yet as zeros: it lists only
        // what was created, and ends what was written whole.
        if (bytes.find('\0', at) < end) break;
        JournalItem item;
        // One unreadable line rejects the whole journal; the items pushed before it stay in
        // *items.
        if (!ParseLine(bytes.substr(at, end - at), &item)) return false;
        items->push_back(item);
        at = end + 1;
    }
    return true;
}
