/*
 * Converts an InstallRecord to its line-based text and back, and merges two records.
 * WriteInstallRecord writes the magic line, the entry and parents lines, then one tagged UTF-8
 * line per path, and ends with a CRC of every earlier byte. ReadInstallRecord walks the bytes one
 * line at a time and stops at the first line it cannot place, returning an empty record and that
 * line's number. The two name tables give the words used for enum values, and writer and reader
 * share them, so the words round-trip.
 */
#include "InstallRecord.h"

#include <algorithm>
#include <cstring>

const wchar_t kRecordFileName[] = L"VXInstall.rec";

namespace {
// Compared without its terminating zero, then a space is required: sizeof(kMagic) is 6, so fewer
// than six bytes is never a record.
const char kMagic[] = "VXREC";

struct Name
{
    const char* text;
    int value;
};
// Row 0 is also NameOf's fallback, so an entry value outside the table is written as none.
const Name kEntryNames[] = {
    {"none", int(RecordEntry::None)},
    {"machine", int(RecordEntry::Machine)},
    {"machine-wow6432", int(RecordEntry::MachineWow6432)},
    {"user", int(RecordEntry::CurrentUser)},
};
// A place value outside the table is written as desktop, the first row.
const Name kPlaceNames[] = {
    {"desktop", int(ShellPlace::Desktop)},
    {"common-programs", int(ShellPlace::CommonPrograms)},
    {"user-programs", int(ShellPlace::UserPrograms)},
};

// Linear search by value. An unmatched value yields the first row's word instead of failing, so
// the writer always emits a word the reader accepts.
template <size_t N>
const char* NameOf(const Name (&names)[N], int value)
{
    for (const Name& n : names)
        if (n.value == value) return n.text;
    return names[0].text;
}

// Exact, case-sensitive match of the whole word. On no match *value is left untouched and the
// result is false.
template <size_t N>
bool ValueOf(const Name (&names)[N], const std::string& text, int* value)
{
    for (const Name& n : names)
        if (text == n.text)
        {
            *value = n.value;
            return true;
        }
    return false;
}

// Encodes UTF-16 units, joining a high surrogate and the low one after it into one code point. For
// example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is written as F0 9F 98
// 80.
void AppendUtf8(std::string& out, const std::wstring& text)
{
    for (size_t i = 0; i < text.size(); ++i)
    {
        // The cast keeps each unit in 0..0xFFFF whatever the signedness of wchar_t.
        uint32_t c = uint16_t(text[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && uint16_t(text[i + 1]) >= 0xDC00 &&
            uint16_t(text[i + 1]) <= 0xDFFF)
        {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint16_t(text[i + 1]) - 0xDC00);
            ++i;
        }
        if (c < 0x80) out += char(c);
        else if (c < 0x800)
        {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
        else
        {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
}

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF) to UTF-16.
bool DecodeUtf8(const std::string& in, std::wstring* out)
{
    out->clear();
    size_t i = 0;
    while (i < in.size())
    {
        uint8_t b = uint8_t(in[i]);
        uint32_t c;
        size_t extra;
        // Lead bytes C0 and C1 (which could only start overlong two-byte forms), 80..BF and F5..FF
        // are refused here.
        if (b < 0x80) { c = b; extra = 0; }
        else if (b >= 0xC2 && b <= 0xDF) { c = b & 0x1F; extra = 1; }
        else if (b >= 0xE0 && b <= 0xEF) { c = b & 0x0F; extra = 2; }
        else if (b >= 0xF0 && b <= 0xF4) { c = b & 0x07; extra = 3; }
        else return false;
        // A sequence cut off by the end of the string is refused. Because i < in.size(), the
        // subtraction cannot wrap.
        if (extra > in.size() - i - 1) return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            uint8_t t = uint8_t(in[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            c = (c << 6) | (t & 0x3F);
        }
        // The remaining overlong forms, values past U+10FFFF and encoded surrogates are caught
        // after assembly. For example E0 80 80 assembles to 0 and fails the 0x800 test.
        if ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
            (c >= 0xD800 && c <= 0xDFFF))
            return false;
        // Above U+FFFF the value is split back into a pair: 0x1F600 - 0x10000 = 0xF600 gives D800
        // + 0x3D = D83D and DC00 + 0x200 = DE00.
        if (c >= 0x10000)
        {
            c -= 0x10000;
            out->push_back(wchar_t(0xD800 + (c >> 10)));
            out->push_back(wchar_t(0xDC00 + (c & 0x3FF)));
        }
        else out->push_back(wchar_t(c));
        i += extra + 1;
    }
    return true;
}

// Appends, in order, each item of `from` that `to` lacks, using operator== (for RecordLink, place
// and path).
template <typename T>
void AddMissing(std::vector<T>& to, const std::vector<T>& from)
{
    for (const T& item : from)
        if (std::find(to.begin(), to.end(), item) == to.end()) to.push_back(item);
}

// Accepts one to three decimal digits, no sign or spaces, with a value of at most `limit`. So
// "007" reads as 7 and "1000" fails on length. On failure *value is untouched.
bool ParseCount(const std::string& text, int limit, int* value)
{
    if (text.empty() || text.size() > 3) return false;
    int v = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > limit) return false;
    *value = v;
    return true;
}
} // namespace

// Bitwise reflected CRC-32 (polynomial 0xEDB88320, start and final XOR all ones). 0u - (crc & 1)
// is all ones only when the low bit is set, so the polynomial is applied only then.
uint32_t RecordCrc32(const char* data, size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= uint8_t(data[i]);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

bool IsConfinedRelativePath(const std::wstring& path) { return IsConfinedRelativePath(path.data(), path.size()); }

std::string WriteInstallRecord(const InstallRecord& record)
{
    std::string out = std::string(kMagic) + " " + std::to_string(kRecordVersion) + "\n";
    out += std::string("entry ") + NameOf(kEntryNames, int(record.entry)) + "\n";
    // Clamped to 0..kMaxRecordParents, the same limit the reader's ParseCount applies, so a
    // written count is always read back.
    out += "parents " + std::to_string(std::min(std::max(record.createdParents, 0), kMaxRecordParents)) + "\n";
    // Each path line is the tag (with a place word for menu and link), a space, the UTF-8 path and
    // "\n".
    auto line = [&out](const char* tag, const std::wstring& path) {
        out += tag;
        AppendUtf8(out, path);
        out += "\n";
    };
    for (const std::wstring& f : record.folders) line("folder ", f);
    for (const std::wstring& f : record.files) line("file ", f);
    for (const RecordLink& m : record.menuFolders)
        line((std::string("menu ") + NameOf(kPlaceNames, int(m.place)) + " ").c_str(), m.path);
    for (const RecordLink& l : record.links)
        line((std::string("link ") + NameOf(kPlaceNames, int(l.place)) + " ").c_str(), l.path);
    // The CRC covers every byte written so far, the magic line included. It is written as eight
    // uppercase hex digits, high nibble first: 0x1A2B3C4D gives "1A2B3C4D". Only 8 of the 16 bytes
    // of crc are used.
    char crc[16];
    uint32_t value = RecordCrc32(out.data(), out.size());
    static const char hex[] = "0123456789ABCDEF";
    for (int k = 0; k < 8; ++k) crc[k] = hex[(value >> (28 - 4 * k)) & 0xF];
    out += "crc ";
    out.append(crc, 8);
    out += "\n";
    return out;
}

RecordReadResult ReadInstallRecord(const char* data, size_t size)
{
    RecordReadResult result;
    // Every failure resets the record, so a caller that skips the status check still never sees a
    // half-read one.
    auto fail = [&result](RecordStatus status, size_t line) {
        result.status = status;
        result.line = line;
        result.record = InstallRecord();
        return result;
    };
    if (size > kMaxRecordBytes) return fail(RecordStatus::TooLarge, 0);
    if (data == nullptr || size < sizeof(kMagic) || std::memcmp(data, kMagic, sizeof(kMagic) - 1) != 0 ||
        data[sizeof(kMagic) - 1] != ' ')
        return fail(RecordStatus::NotARecord, 1);

    size_t pos = 0;
    size_t lineNo = 0;
    bool sawEntry = false, sawParents = false, sawCrc = false;
    // Each pass takes one line ended by "\n". Trailing bytes with no newline count as a file cut
    // short.
    while (pos < size)
    {
        ++lineNo;
        const char* nl = static_cast<const char*>(std::memchr(data + pos, '\n', size - pos));
        if (nl == nullptr) return fail(RecordStatus::Damaged, lineNo);  // cut short
        std::string line(data + pos, size_t(nl - (data + pos)));
        size_t lineStart = pos;
        pos = size_t(nl - data) + 1;
        // Tested before the line is parsed, so any line at all after the crc line is refused.
        if (sawCrc) return fail(RecordStatus::Damaged, lineNo);  // nothing may follow the checksum

        size_t space = line.find(' ');
        if (space == std::string::npos) return fail(RecordStatus::Damaged, lineNo);
        std::string tag = line.substr(0, space);
        std::string rest = line.substr(space + 1);

        if (lineNo == 1)
        {
            int version = 0;
            // ParseCount allows leading zeros here, so "VXREC 01" reads as version 1.
            if (!ParseCount(rest, 999, &version)) return fail(RecordStatus::Damaged, 1);
            if (version != kRecordVersion) return fail(RecordStatus::UnsupportedVersion, 1);
            continue;
        }
        if (tag == "crc")
        {
            if (rest.size() != 8) return fail(RecordStatus::Damaged, lineNo);
            uint32_t stored = 0;
            for (char c : rest)
            {
                int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
                if (digit < 0) return fail(RecordStatus::Damaged, lineNo);
                stored = (stored << 4) | uint32_t(digit);
            }
            // The stored value must equal the CRC of all bytes before this line, so any change
            // above it, the magic included, is caught.
            if (stored != RecordCrc32(data, lineStart)) return fail(RecordStatus::Damaged, lineNo);
            sawCrc = true;
            continue;
        }
        if (tag == "entry")
        {
            int value = 0;
            // A second entry or parents line is refused; it does not override the first.
            if (sawEntry || !ValueOf(kEntryNames, rest, &value)) return fail(RecordStatus::Damaged, lineNo);
            result.record.entry = RecordEntry(value);
            sawEntry = true;
            continue;
        }
        if (tag == "parents")
        {
            if (sawParents || !ParseCount(rest, kMaxRecordParents, &result.record.createdParents))
                return fail(RecordStatus::Damaged, lineNo);
            sawParents = true;
            continue;
        }
        RecordLink link;
        std::string pathText = rest;
        // Only the first space after the place word is split, so the path itself may contain
        // spaces.
        if (tag == "menu" || tag == "link")
        {
            size_t gap = rest.find(' ');
            int place = 0;
            if (gap == std::string::npos || !ValueOf(kPlaceNames, rest.substr(0, gap), &place))
                return fail(RecordStatus::Damaged, lineNo);
            link.place = ShellPlace(place);
            pathText = rest.substr(gap + 1);
        }
        else if (tag != "folder" && tag != "file")
            return fail(RecordStatus::Damaged, lineNo);

        std::wstring path;
        if (!DecodeUtf8(pathText, &path)) return fail(RecordStatus::Damaged, lineNo);
        // Checked on the decoded text, so the confinement test sees the real characters. This is
        // reported apart from Damaged.
        if (!IsConfinedRelativePath(path)) return fail(RecordStatus::PathOutside, lineNo);
        if (tag == "folder") result.record.folders.push_back(path);
        else if (tag == "file") result.record.files.push_back(path);
        else
        {
            link.path = path;
            (tag == "menu" ? result.record.menuFolders : result.record.links).push_back(link);
        }
    }
    if (!sawCrc || !sawEntry || !sawParents) return fail(RecordStatus::Damaged, 0);
    result.status = RecordStatus::Ok;
    result.line = 0;
    return result;
}

InstallRecord MergeInstallRecords(const InstallRecord& base, const InstallRecord& more)
{
    InstallRecord merged = base;
    if (more.entry != RecordEntry::None) merged.entry = more.entry;
    // The larger of the two is kept: base 2 and more 1 give 2.
    merged.createdParents = std::max(base.createdParents, more.createdParents);
    AddMissing(merged.folders, more.folders);
    AddMissing(merged.files, more.files);
    AddMissing(merged.menuFolders, more.menuFolders);
    AddMissing(merged.links, more.links);
    return merged;
}
