#include "ProgressText.h"

#include <gtest/gtest.h>

#include <cstdint>

struct ProgressCase
{
    int64_t done, total;
    const wchar_t* text;
    int value;
};

TEST(ProgressText, PercentWithOneDecimalAndTruncatedBar)
{
    const ProgressCase cases[] = {
        {0, 200, L"正在安装，请不要关闭 0.0%", 0},
        {199, 200, L"正在安装，请不要关闭 99.5%", 99},
        {200, 200, L"正在安装，请不要关闭 100.0%", 100},
        {379, 1000, L"正在安装，请不要关闭 37.9%", 37},
        {0, INT64_MAX, L"正在安装，请不要关闭 0.0%", 0},  // before the first report
        {0, 0, L"正在安装，请不要关闭 100.0%", 100},        // an empty payload is complete
        {int64_t(5) << 40, int64_t(10) << 40, L"正在安装，请不要关闭 50.0%", 50},
    };
    for (const ProgressCase& c : cases)
    {
        ProgressView v = ComputeProgressView(c.done, c.total);
        EXPECT_STREQ(c.text, v.text.data()) << c.done << "/" << c.total;
        EXPECT_EQ(c.value, v.value) << c.done << "/" << c.total;
    }
}

// A step of reports, at `atMs`, and whether the page shows it.
struct PaceCase
{
    uint64_t done, total;
    uint32_t atMs;
    bool shown;
};

TEST(ProgressText, ShownAtAPaceWithTheFirstAndTheLast)
{
    const uint32_t pace = CProgressPace::kIntervalMs;
    const uint32_t wrap = 0xFFFFFFF0u;  // the tick wraps in between
    const PaceCase steps[] = {
        {0, 100, wrap, true},                  // the first
        {1, 100, wrap + 5, false},
        {2, 100, wrap + pace - 1, false},
        {3, 100, wrap + pace, true},           // a pace later, across the wrap
        {4, 100, wrap + pace + 1, false},
        {100, 100, wrap + pace + 2, true},     // the last, at once
    };
    CProgressPace p;
    for (const PaceCase& s : steps) EXPECT_EQ(s.shown, p.ShouldShow(s.done, s.total, s.atMs)) << s.done;
    p.Restart();
    EXPECT_TRUE(p.ShouldShow(0, 100, wrap + pace + 3)) << "a new attempt shows its first report";
    EXPECT_FALSE(p.ShouldShow(1, 100, wrap + pace + 4));
}
