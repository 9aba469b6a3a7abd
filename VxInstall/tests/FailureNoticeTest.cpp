/*
 * Fixes what the user and the log are told about a failed installation. DescribeFailure gives each
 * failure kind a fixed title, message, button action and button text. For the space failure it
 * builds the message from two sizes: the required size rounded up and the free size rounded down.
 * FormatSize prints one decimal, in MB below a gigabyte and in GB from there, and
 * FailureLogMessage keeps the raw codes, reason and path.
 */
#include "FailureNotice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Copies the text out of a CUIString so that EXPECT_EQ compares characters rather than pointers,
// and prints both sides on a mismatch.
std::wstring W(const CUIString& s) { return std::wstring(s.data()); }

} // namespace

TEST(FailureNotice, EachFailureHasItsTitleMessageAndButtons)
{
    struct Row
    {
        InstallFailure failure;
        const wchar_t* title;
        const wchar_t* message;
        FailureAction action;
        const wchar_t* actionText;
    };
    // ExitOnly rows expect an empty action text; the exit button's text is not part of each notice
    // but the shared constant checked after the loop.
    const Row rows[] = {
        {InstallFailure::PayloadMissing, L"安装失败", L"未找到安装数据文件 vx.7z，请重新下载安装包。", FailureAction::ExitOnly, L""},
        {InstallFailure::PayloadDamaged, L"安装失败", L"安装数据已损坏，请重新下载安装包。", FailureAction::ExitOnly, L""},
        {InstallFailure::FolderNotWritable, L"无法写入安装目录", L"请选择其他目录，或以管理员身份运行安装程序。",
         FailureAction::ChooseAgain, L"重新选择"},
        {InstallFailure::FileInUse, L"请先关闭 Ostrel", L"Ostrel 正在运行，请关闭后点击\"重试\"。", FailureAction::Retry,
         L"重试"},
        {InstallFailure::LibraryMissing, L"安装失败", L"安装程序不完整，请重新下载安装包。", FailureAction::ExitOnly, L""},
        {InstallFailure::Other, L"安装失败", L"安装时发生意外错误，请点击\"重试\"。如果问题依旧，请重新下载安装包。",
         FailureAction::Retry, L"重试"},
    };
    for (const Row& row : rows)
    {
        InstallResult r;
        r.failure = row.failure;
        FailureNotice n = DescribeFailure(r);
        EXPECT_EQ(row.title, W(n.title));
        EXPECT_EQ(row.message, W(n.message));
        EXPECT_EQ(row.action, n.action);
        EXPECT_EQ(row.actionText, W(n.actionText));
    }
    EXPECT_STREQ(L"退出", kExitText);
}

TEST(FailureNotice, NotEnoughSpaceNamesBothSizes)
{
    InstallResult r;
    r.failure = InstallFailure::NotEnoughSpace;
    // 52 MB plus one byte rounds up to the next tenth, 52.1 MB, and 3 MB less a byte rounds down
    // to 2.9 MB.
    r.required = 52 * 1024 * 1024 + 1;   // a byte over: shown rounded up
    r.available = 3 * 1024 * 1024 - 1;   // a byte under: shown rounded down
    FailureNotice n = DescribeFailure(r);
    EXPECT_EQ(L"磁盘空间不足", W(n.title));
    EXPECT_EQ(L"安装需要 52.1 MB，所选磁盘仅剩 2.9 MB。请选择其他目录。", W(n.message));
    EXPECT_EQ(FailureAction::ChooseAgain, n.action);
    EXPECT_EQ(L"重新选择", W(n.actionText));
}

TEST(FormatSize, MegabytesBelowAGigabyteThenGigabytesWithOneDecimal)
{
    const uint64_t MB = 1024 * 1024, GB = 1024 * MB;
    struct Row
    {
        uint64_t bytes;
        bool roundUp;
        const wchar_t* text;
    };
    // Sizes are rounded to tenths of a megabyte in the asked direction: one byte is 0.1 MB up and
    // 0.0 down, and 20 MB less a byte is 19.9 down and 20.0 up.
    const Row rows[] = {
        {0, false, L"0.0 MB"},
        {0, true, L"0.0 MB"},
        {1, true, L"0.1 MB"},
        {1, false, L"0.0 MB"},
        {MB, true, L"1.0 MB"},
        {MB + MB / 2, false, L"1.5 MB"},
        {20 * MB - 1, false, L"19.9 MB"},
        {20 * MB - 1, true, L"20.0 MB"},
        {1023 * MB, false, L"1023.0 MB"},
        {1024 * MB - 1, true, L"1.0 GB"},  // 1024.0 MB once rounded: said in GB
        {1024 * MB - 1, false, L"1023.9 MB"},
        {GB + GB / 4, true, L"1.3 GB"},
        {GB + GB / 4, false, L"1.2 GB"},
        {250 * GB, false, L"250.0 GB"},
        {UINT64_MAX, false, L"17179869183.9 GB"},
    };
    // The unit is chosen after rounding: 1024 MB less a byte rounds up to 1024.0 MB and so reads
    // 1.0 GB, and 1.25 GB reads 1.3 up and 1.2 down.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.bytes);
        EXPECT_EQ(row.text, W(FormatSize(row.bytes, row.roundUp)));
    }
}

TEST(FailureNotice, TheLogLineCarriesCodesReasonAndPath)
{
    InstallResult r;
    r.failure = InstallFailure::PayloadDamaged;
    r.code = VX7Z_ARCHIVE_CORRUPT;
    r.systemError = 0;
    r.reason = "CRC mismatch in data\\a.bin";
    r.path = L"C:\\下载\\安装包\\vx.7z";
    // The failure is named in words and the library code as its number; system error, reason and
    // path follow, with "system error 0" printed even when there is none.
    EXPECT_EQ(L"install failed: payload damaged (code 2, system error 0): CRC mismatch in data\\a.bin; "
              L"path: C:\\下载\\安装包\\vx.7z",
              W(FailureLogMessage(r)));

    r.failure = InstallFailure::NotEnoughSpace;
    r.code = VX7Z_OK;
    r.reason = "not enough free space";
    r.required = 2000;
    r.available = 1000;
    r.path = L"D:\\Ｇａｍｅｓ\\Kestvane";
    EXPECT_EQ(L"install failed: not enough space (code 0, system error 0): not enough free space; needs 2000 bytes, "
              L"1000 free; path: D:\\Ｇａｍｅｓ\\Kestvane",
              W(FailureLogMessage(r)));
}
