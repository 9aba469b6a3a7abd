#include "CoreLibrary.h"

#include "TestFolders.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

std::wstring ExeFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p(path);
    return p.substr(0, p.rfind(L'\\'));
}

} // namespace

// What the wizard finds beside it instead of a working 7zCore.dll: each case is a result that
// says why, never a loader error box.
TEST(CoreLibrary, AMissingDamagedOrForeignLibraryIsAResult)
{
    std::wstring folder = MakeTestFolder(L"corelib");
    std::wstring damaged = folder + L"\\damaged\\7zCore.dll";
    CreateDirectoryW((folder + L"\\damaged").c_str(), nullptr);
    ASSERT_TRUE(WriteTextFile(damaged, std::string("MZ") + std::string(4000, '\x5a')));
    // A real library, but not ours: it has neither export.
    std::wstring foreign = folder + L"\\foreign\\7zCore.dll";
    CreateDirectoryW((folder + L"\\foreign").c_str(), nullptr);
    ASSERT_TRUE(CopyFileW((ExeFolder() + L"\\vxplanted.dll").c_str(), foreign.c_str(), FALSE)) << "fixture missing";

    struct Row
    {
        std::wstring path;
        bool loaderError;
        const char* reason;
    };
    const Row rows[] = {
        {folder + L"\\missing\\7zCore.dll", true, "the library is missing"},
        {damaged, true, "the library does not load"},
        {foreign, false, "the library lacks Vx7zQueryW or Vx7zExtractW"},
        {L"7zCore.dll", false, "the library path is not a full path"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.reason);
        C7zCoreLibrary library;
        EXPECT_FALSE(library.Load(row.path.c_str()));
        ExtractorStatus status = library.Status();
        EXPECT_FALSE(status.usable);
        EXPECT_EQ(row.path, std::wstring(status.path.data()));
        EXPECT_EQ(row.loaderError, status.systemError != 0);
        EXPECT_EQ(row.reason, status.reason);
        Vx7zReport* report = new Vx7zReport();
        report->structSize = sizeof(Vx7zReport);
        EXPECT_EQ(VX7Z_INTERNAL_ERROR, library.Query(L"C:\\vx.7z", report));
        delete report;
    }
    // The foreign library is not left loaded.
    EXPECT_EQ(nullptr, GetModuleHandleW(foreign.c_str()));
}
