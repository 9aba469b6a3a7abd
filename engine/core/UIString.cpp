/*
 * Implements CUIString, a wide text that keeps up to 62 characters in its inline array and longer
 * texts in a malloc block, with m_text pointing at whichever one holds the text. Every write goes
 * through assign, which clamps the length to the real text and passes it to set_length_and_copy,
 * or through append. Both move storage between inline and heap as the length crosses 62, and both
 * accept a source that points into the string's own storage. The length is never cached, so each
 * length() call rescans the text. When an allocation fails, the previous text stays in place.
 */
#include "core/UIString.h"

#include "core/UIText.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

namespace Lomar {

namespace {

int text_length(const wchar_t* text)
{
    if (text == nullptr) return 0;
    int n = 0;
    while (text[n] != L'\0') ++n;
    return n;
}

// Lets every public entry point treat a null text as the empty text.
const wchar_t* or_empty(const wchar_t* text) { return text ? text : L""; }

// Formats into a buffer of exactly `capacity` characters; returns the count or -1 when cut.
int format_into(wchar_t* buffer, size_t capacity, const wchar_t* pattern, va_list args)
{
#ifdef _WIN32
    // _vsnwprintf can leave the buffer unterminated when the output does not fit, so the last slot
    // is always set to the terminator.
    int n = _vsnwprintf(buffer, capacity - 1, pattern, args);
    buffer[capacity - 1] = L'\0';
    return n;
#else
    // vswprintf takes the full capacity and returns -1 when the output does not fit.
    int n = vswprintf(buffer, capacity, pattern, args);
    buffer[capacity - 1] = L'\0';
    return n;
#endif
}

} // namespace

CUIString::CUIString() : m_text(m_inline) { m_inline[0] = L'\0'; }

CUIString::CUIString(const wchar_t* text, int length) : m_text(m_inline)
{
    m_inline[0] = L'\0';
    assign(text, length);
}

CUIString::CUIString(const CUIString& other) : m_text(m_inline)
{
    m_inline[0] = L'\0';
    assign(other.m_text);
}

CUIString::CUIString(wchar_t ch) : m_text(m_inline)
{
    m_inline[0] = ch;
    m_inline[1] = L'\0';
}

CUIString::~CUIString()
{
    if (!is_inline()) free(m_text);
}

// Stores exactly length units from text, which may overlap this string's own storage. Short texts
// go inline; longer ones reuse the heap block when it is big enough, or take a new one.
void CUIString::set_length_and_copy(const wchar_t* text, int length)
{
    if (length <= kMaxInlineLength)
    {
        if (!is_inline())
        {
            // The source may live in our own heap block: copy before freeing it.
            wchar_t* old = m_text;
            memmove(m_inline, text, size_t(length) * sizeof(wchar_t));
            free(old);
            m_text = m_inline;
        }
        else
        {
            memmove(m_inline, text, size_t(length) * sizeof(wchar_t));
        }
        m_inline[length] = L'\0';
        return;
    }
    // A heap block holds at least its current length plus a terminator, so a text no longer than
    // that fits in place. Otherwise a new block is filled before the old one is freed, which keeps
    // a source pointing into the old block readable.
    if (is_inline() || this->length() < length)
    {
        wchar_t* block = static_cast<wchar_t*>(malloc((size_t(length) + 1) * sizeof(wchar_t)));
        if (block == nullptr) return; // keep the old text rather than lose the string
        memcpy(block, text, size_t(length) * sizeof(wchar_t));
        block[length] = L'\0';
        if (!is_inline()) free(m_text);
        m_text = block;
        return;
    }
    memmove(m_text, text, size_t(length) * sizeof(wchar_t));
    m_text[length] = L'\0';
}

void CUIString::assign(const wchar_t* text, int length)
{
    text = or_empty(text);
    // A negative length means up to the terminator. A given length is cut at the first terminator,
    // so assign(L"ab", 10) stores "ab".
    if (length < 0) length = text_length(text);
    else
    {
        // Never read past the end of a shorter text.
        int real = 0;
        while (real < length && text[real] != L'\0') ++real;
        length = real;
    }
    set_length_and_copy(text, length);
}

void CUIString::empty()
{
    if (!is_inline()) free(m_text);
    m_text = m_inline;
    m_inline[0] = L'\0';
}

int CUIString::length() const { return text_length(m_text); }

void CUIString::append(const wchar_t* text)
{
    text = or_empty(text);
    int old_length = length();
    int add = text_length(text);
    if (add == 0) return;
    int total = old_length + add;
    // A heap block only ever holds texts longer than kMaxInlineLength. So a total that fits inline
    // means the current text is already inline.
    if (total <= kMaxInlineLength)
    {
        memmove(m_inline + old_length, text, size_t(add) * sizeof(wchar_t));
        m_inline[total] = L'\0';
        return;
    }
    // When the text crosses the limit, both the inline text and the source are copied out before
    // m_text moves to the new block.
    if (is_inline())
    {
        wchar_t* block = static_cast<wchar_t*>(malloc((size_t(total) + 1) * sizeof(wchar_t)));
        if (block == nullptr) return;
        memcpy(block, m_inline, size_t(old_length) * sizeof(wchar_t));
        memcpy(block + old_length, text, size_t(add) * sizeof(wchar_t));
        block[total] = L'\0';
        m_text = block;
        return;
    }
    // The appended text may point into our own block, which realloc can move.
    std::vector<wchar_t> copy;
    if (text >= m_text && text <= m_text + old_length)
    {
        copy.assign(text, text + add);
        text = copy.data();
    }
    // If realloc fails, the old block is kept unchanged and the append is dropped.
    wchar_t* block = static_cast<wchar_t*>(realloc(m_text, (size_t(total) + 1) * sizeof(wchar_t)));
    if (block == nullptr) return;
    memcpy(block + old_length, text, size_t(add) * sizeof(wchar_t));
    block[total] = L'\0';
    m_text = block;
}

CUIString& CUIString::operator=(const wchar_t* text)
{
    assign(text);
    return *this;
}

CUIString& CUIString::operator=(const CUIString& other)
{
    if (this != &other) assign(other.m_text);
    return *this;
}

CUIString& CUIString::operator=(wchar_t ch)
{
    wchar_t text[2] = {ch, L'\0'};
    assign(text);
    return *this;
}

CUIString& CUIString::operator+=(const wchar_t* text)
{
    append(text);
    return *this;
}

CUIString& CUIString::operator+=(const CUIString& other)
{
    append(other.m_text);
    return *this;
}

CUIString& CUIString::operator+=(wchar_t ch)
{
    wchar_t text[2] = {ch, L'\0'};
    append(text);
    return *this;
}

CUIString CUIString::operator+(const CUIString& other) const
{
    CUIString result(*this);
    result.append(other.m_text);
    return result;
}

CUIString CUIString::operator+(const wchar_t* text) const
{
    CUIString result(*this);
    result.append(text);
    return result;
}

int CUIString::compare(const wchar_t* text) const
{
    text = or_empty(text);
    // Ordinal by 16-bit code unit, whatever the width of wchar_t on the host.
    for (int i = 0;; ++i)
    {
        // Masking to 16 bits gives the same order for 2- and 4-byte wchar_t. The loop ends at the
        // first difference or at a shared terminator, so a prefix orders first.
        unsigned a = unsigned(m_text[i]) & 0xFFFFu;
        unsigned b = unsigned(text[i]) & 0xFFFFu;
        if (a != b) return a < b ? -1 : 1;
        if (a == 0) return 0;
    }
}

int CUIString::compare_no_case(const wchar_t* text) const { return Lomar::compare_no_case(m_text, text); }

void CUIString::make_lower()
{
    for (wchar_t* p = m_text; *p; ++p) *p = fold_lower(*p);
}

CUIString CUIString::left(int n) const
{
    int len = length();
    if (n < 0) n = 0;
    if (n > len) n = len;
    return CUIString(m_text, n);
}

CUIString CUIString::mid(int start, int n) const
{
    int len = length();
    if (start < 0) start = 0;
    if (start > len) return CUIString();
    // A negative or overlong n runs to the end: mid(4, 10) of "abcdef" gives "ef".
    if (n < 0 || start + n > len) n = len - start;
    if (n <= 0) return CUIString();
    return CUIString(m_text + start, n);
}

CUIString CUIString::right(int n) const
{
    int len = length();
    // A negative n makes start exceed len, which gives the empty text. An n past the length gives
    // the whole text.
    int start = len - n;
    if (start < 0) start = 0;
    if (start > len) return CUIString();
    return CUIString(m_text + start);
}

int CUIString::find(const wchar_t* text, int start) const
{
    int len = length();
    // A start of 0 is always accepted. Any other start must lie in 0..len, so an empty pattern can
    // match at the very end.
    if (start != 0 && (start < 0 || start > len)) return -1;
    text = or_empty(text);
    int n = text_length(text);
    for (int i = start; i + n <= len; ++i)
    {
        int k = 0;
        while (k < n && m_text[i + k] == text[k]) ++k;
        if (k == n) return i;
    }
    return -1;
}

int CUIString::find(wchar_t ch, int start) const
{
    int len = length();
    // Unlike the text search, a character search needs start below len, because the terminator is
    // never compared.
    if (start != 0 && (start < 0 || start >= len)) return -1;
    for (int i = start; i < len; ++i)
        if (m_text[i] == ch) return i;
    return -1;
}

int CUIString::reverse_find(wchar_t ch) const
{
    for (int i = length() - 1; i >= 0; --i)
        if (m_text[i] == ch) return i;
    return -1;
}

// One pass that copies the text once: the replaced text is not searched again, so each
// match is found in the original after the previous one.
int CUIString::replace(const wchar_t* from, const wchar_t* to)
{
    from = or_empty(from);
    to = or_empty(to);
    const int from_length = text_length(from);
    if (from_length == 0) return 0; // an empty pattern would match forever
    const int to_length = text_length(to);
    std::vector<wchar_t> out;
    int count = 0;
    const wchar_t* rest = m_text;
    // wcsstr restarts just past each match, so matches never overlap and inserted text is never
    // scanned: "aaa" with "aa" replaced by "b" gives one match.
    for (const wchar_t* hit = std::wcsstr(rest, from); hit != nullptr; hit = std::wcsstr(rest, from))
    {
        out.insert(out.end(), rest, hit);
        out.insert(out.end(), to, to + to_length);
        rest = hit + from_length;
        ++count;
    }
    if (count == 0) return 0;
    out.insert(out.end(), rest, rest + text_length(rest));
    out.push_back(L'\0');
    // The size minus one leaves out the pushed terminator. assign then places the result inline or
    // on the heap by its length.
    assign(out.data(), static_cast<int>(out.size()) - 1);
    return count;
}

// Returns the number of characters written, or -1 with the text emptied when the pattern is null
// or formatting fails.
int CUIString::format(const wchar_t* pattern, ...)
{
    if (pattern == nullptr)
    {
        empty();
        return -1;
    }
    va_list args;
    va_start(args, pattern);
    int needed;
#ifdef _WIN32
    va_list probe;
    // The probe uses up a copy, so args stays usable for the real write.
    va_copy(probe, args);
    needed = _vscwprintf(pattern, probe);
    va_end(probe);
    if (needed < 0)
    {
        va_end(args);
        empty();
        return -1;
    }
    std::vector<wchar_t> buffer(size_t(needed) + 1);
    int n = _vsnwprintf(buffer.data(), buffer.size(), pattern, args);
    va_end(args);
    if (n < 0)
    {
        empty();
        return -1;
    }
    buffer[size_t(needed)] = L'\0';
    assign(buffer.data());
    return n;
#else
    // The host gives no size probe for wide formatting: grow until it fits.
    std::vector<wchar_t> buffer(256);
    for (;;)
    {
        va_list attempt;
        // Each attempt needs a fresh copy because vswprintf uses up the va_list it is given.
        va_copy(attempt, args);
        needed = vswprintf(buffer.data(), buffer.size(), pattern, attempt);
        va_end(attempt);
        if (needed >= 0) break;
        // vswprintf also fails for reasons other than size, so growth stops once the buffer
        // reaches 2^24 units instead of doubling forever.
        if (buffer.size() >= (size_t(1) << 24))
        {
            va_end(args);
            empty();
            return -1;
        }
        buffer.resize(buffer.size() * 2);
    }
    va_end(args);
    assign(buffer.data());
    return needed;
#endif
}

// Formats into a stack buffer of kInlineCapacity units. Whatever the buffer holds is stored even
// when the output was cut, and -1 is returned in that case.
int CUIString::small_format(const wchar_t* pattern, ...)
{
    wchar_t buffer[kInlineCapacity];
    buffer[0] = L'\0';
    if (pattern == nullptr)
    {
        empty();
        return -1;
    }
    va_list args;
    va_start(args, pattern);
    int n = format_into(buffer, kInlineCapacity, pattern, args);
    va_end(args);
    assign(buffer);
    if (n < 0 || n >= kInlineCapacity) return -1;
    return n;
}

bool operator==(const wchar_t* text, const CUIString& s) { return s.compare(text) == 0; }
bool operator!=(const wchar_t* text, const CUIString& s) { return s.compare(text) != 0; }

} // namespace Lomar
