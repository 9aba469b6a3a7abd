// The window's cache of rasterised texts: bounded in entries and pixel bytes, the least
// recently used text leaving first, its bitmap deleted with it.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "render/TextCache.h"
#include "resources/DibSection.h"

using namespace Lomar;

namespace {

// One step of a cache scenario; a find op ignores width and height.
struct Op
{
    char kind;            // 'i': insert a text of width x height, 'f': find it (use it again)
    const wchar_t* key;
    int width, height;
};

// bytes is the expected total of width * height * 4 over the kept entries.
struct Case
{
    const char* what;
    int max_entries;
    size_t max_bytes;
    std::vector<Op> ops;
    std::vector<std::wstring> kept;     // every other key inserted is gone, its bitmap deleted
    size_t bytes;
};

// A 32-bit DIB of w * h * 4 pixel bytes, for the cache to own and delete.
HBITMAP bitmap_of(int w, int h)
{
    uint32_t* bits = nullptr;
    return create_dib32(nullptr, w, h, true, &bits);
}

} // namespace

TEST(TextCache, DropsTheLeastRecentlyUsedTextsBeyondItsBounds)
{
    // A 10 x 10 text costs 400 bytes.
    const size_t small = 10 * 10 * 4;
    // Third case: the budget is 1200 bytes, and "wide" costs 800, so a and b both leave and c +
    // wide = 1200 remain. Fifth case: re-inserting a replaces its entry and makes it most recent,
    // so d evicts b, leaving 800 + 400 + 400 = 1600 = 4 * small.
    const Case cases[] = {
        {"entries: the oldest goes", 3, 1 << 20, {{'i', L"a", 10, 10}, {'i', L"b", 10, 10}, {'i', L"c", 10, 10}, {'i', L"d", 10, 10}},
         {L"b", L"c", L"d"}, 3 * small},
        {"entries: a text used again stays", 3, 1 << 20,
         {{'i', L"a", 10, 10}, {'i', L"b", 10, 10}, {'i', L"c", 10, 10}, {'f', L"a", 0, 0}, {'i', L"d", 10, 10}},
         {L"a", L"c", L"d"}, 3 * small},
        {"bytes: as many go as the new one needs", 10, 3 * small,
         {{'i', L"a", 10, 10}, {'i', L"b", 10, 10}, {'i', L"c", 10, 10}, {'i', L"wide", 10, 20}},
         {L"c", L"wide"}, 3 * small},
        {"bytes: a text larger than the budget is kept alone", 10, 3 * small,
         {{'i', L"a", 10, 10}, {'i', L"huge", 40, 40}}, {L"huge"}, 40 * 40 * 4},
        {"the same key again replaces its entry", 3, 1 << 20,
         {{'i', L"a", 10, 10}, {'i', L"b", 10, 10}, {'i', L"a", 10, 20}, {'i', L"c", 10, 10}, {'i', L"d", 10, 10}},
         {L"a", L"c", L"d"}, 4 * small},
    };
    for (const Case& c : cases)
    {
        CTextCache cache(c.max_entries, c.max_bytes);
        std::vector<std::pair<std::wstring, HBITMAP>> made;
        for (const Op& op : c.ops)
        {
            if (op.kind == 'f')
            {
                EXPECT_NE(cache.find(op.key), nullptr) << c.what;
                continue;
            }
            HBITMAP b = bitmap_of(op.width, op.height);
            ASSERT_NE(b, nullptr);
            made.emplace_back(op.key, b);
            // insert must return the new entry holding the exact handle passed.
            const CTextCache::Entry* e = cache.insert(op.key, b, op.width, op.height);
            ASSERT_NE(e, nullptr) << c.what;
            EXPECT_EQ(e->bitmap, b) << c.what;
        }
        EXPECT_EQ(cache.size(), static_cast<int>(c.kept.size())) << c.what;
        EXPECT_EQ(cache.bytes(), c.bytes) << c.what;
        for (const auto& [key, bitmap] : made)
        {
            const CTextCache::Entry* e = cache.find(key.c_str());
            // An entry only counts as kept when it still holds the same handle, so the first
            // bitmap of a replaced key counts as gone.
            const bool kept = e && e->bitmap == bitmap;
            const bool wanted = std::find(c.kept.begin(), c.kept.end(), key) != c.kept.end() && kept;
            EXPECT_EQ(kept, wanted) << c.what << ": " << std::string(key.begin(), key.end());
            // A bitmap the cache let go of is deleted; one it keeps is alive.
            EXPECT_EQ(GetObjectType(bitmap) == OBJ_BITMAP, kept) << c.what;
        }
        for (const std::wstring& key : c.kept) EXPECT_NE(cache.find(key.c_str()), nullptr) << c.what;
        // clear must drop every entry and delete every bitmap it still owned, which the last loop
        // checks.
        cache.clear();
        EXPECT_EQ(cache.size(), 0);
        EXPECT_EQ(cache.bytes(), 0u);
        for (const auto& made_one : made) EXPECT_NE(GetObjectType(made_one.second), static_cast<DWORD>(OBJ_BITMAP));
    }
}
