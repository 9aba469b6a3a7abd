// Which command lines the uninstaller's finisher accepts.
#include "Finisher.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Removal, FinisherCommandLines)
{
    // One command line, whether it must be accepted, and the folder levels expected when it is.
    struct Row
    {
        std::vector<const wchar_t*> args;
        bool ok;
        int levels;
    };
    const Row rows[] = {
        {{L"x", L"--finish", L"120", L"0", L"3", L"C:\\Program Files\\Kestvane\\Kestvane"}, true, 3},
        {{L"x", L"--finish", L"120", L"88", L"0", L"D:\\安装\\Kestvane"}, true, 0},
        {{L"x", L"--finish", L"120", L"0", L"10", L"C:\\a"}, false, 0},            // more levels than a record holds
        {{L"x", L"--finish", L"120", L"0", L"-1", L"C:\\a"}, false, 0},
        {{L"x", L"--finish", L"12a", L"0", L"1", L"C:\\a"}, false, 0},
        {{L"x", L"--finish", L"99999999999999999999999", L"0", L"1", L"C:\\a"}, false, 0},
        {{L"x", L"--finish", L"120", L"0", L"1", L"Kestvane"}, false, 0},           // relative
        {{L"x", L"--finish", L"120", L"0", L"1", L"C:\\"}, false, 0},               // a drive's root
        {{L"x", L"--finish", L"120", L"0", L"1", L"C:\\a\\..\\Windows"}, false, 0},
        {{L"x", L"--finish", L"120", L"0", L"1", L"\\\\server\\share\\a"}, false, 0},
        {{L"x", L"--finish", L"120", L"0", L"1"}, false, 0},
        {{L"x", L"--other", L"120", L"0", L"1", L"C:\\a"}, false, 0},
    };
    for (const Row& row : rows)
    {
        std::vector<wchar_t*> argv;
        for (const wchar_t* a : row.args) argv.push_back(const_cast<wchar_t*>(a));
        FinisherArgs parsed;
        bool ok = ParseFinisherArgs(int(argv.size()), argv.data(), &parsed);
        // The folder argument names the failing row; rows with five arguments print an empty text.
        EXPECT_EQ(row.ok, ok) << (row.args.size() > 5 ? row.args[5] : L"");
        // Levels are compared only for accepted rows.
        if (ok) { EXPECT_EQ(row.levels, parsed.folderLevels); }
    }
}

} // namespace
