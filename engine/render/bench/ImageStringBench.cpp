// image_string_bench: prints how long parsing image strings with long values takes, for
// strings of 100,000 characters, ten times and forty times as many (a skin file holds at most
// 4 MiB). Parsing is linear when the time per character stays about the same once the string
// no longer fits the processor's caches. It is a benchmark, not a test, and asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "render/ImageDrawSpec.h"

using namespace Lomar;

namespace {

double now_ms()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The median of a few runs of parsing text.
double median_parse_ms(const std::wstring& text, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
    {
        ImageDrawSpec spec;
        const double start = now_ms();
        spec.parse(text.c_str(), nullptr);
        times.push_back(now_ms() - start);
        if (spec.image_name.length() == 0) std::printf("unexpected: no image name\n");
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The same for copying the text three times, which a parse does at least (the string as
// written, the image name, a value): the cost of the memory alone, for comparison.
double median_copy_ms(const std::wstring& text, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
    {
        const double start = now_ms();
        CUIString a(text.c_str()), b(a), c(b);
        times.push_back(now_ms() - start);
        if (c.length() != static_cast<int>(text.size())) std::printf("unexpected: short copy\n");
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main()
{
    struct Case
    {
        const char* what;
        std::wstring (*make)(size_t n);
    } const cases[] = {
        {"one long value", [](size_t n) { return L"file='" + std::wstring(n, L'a') + L"' corner='1,2,3,4'"; }},
        {"one long key", [](size_t n) { return std::wstring(n, L'k') + L"='x' file='a.png'"; }},
        {"many short pairs", [](size_t n) {
             std::wstring s;
             while (s.size() < n) s += L"file='a.png' ";
             return s;
         }},
    };
    for (const Case& c : cases)
        for (size_t n : {size_t(100000), size_t(1000000), size_t(4000000)})
        {
            const std::wstring text = c.make(n);
            const double ms = median_parse_ms(text, 5);
            std::printf("image string, %-16s %8zu characters: %8.3f ms (%.1f ns a character; three copies "
                        "of it: %.3f ms)\n",
                        c.what, text.size(), ms, ms * 1e6 / static_cast<double>(text.size()),
                        median_copy_ms(text, 5));
        }
    return 0;
}
