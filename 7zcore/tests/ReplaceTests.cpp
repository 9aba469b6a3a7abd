// Extracting over files that exist, under Wine: the old file is never written into. Its old
// bytes, times and attributes stay whole under its own name until the new file is complete,
// then under "NAME.~vxold" for a caller that listens (and nowhere for one that does not); a
// file held open by another program fails the extraction and stays exactly as it was.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "UnzipCore7z.h"

using namespace vx7ztest;

namespace {

const wchar_t kRoot[] = L"C:\\vx7z-replace-test";
const DWORD kOddAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
const FILETIME kOldTime = {0x12345678, 0x01d10000};

std::wstring W(const std::string& utf8) { return fs::u8path(utf8).make_preferred().wstring(); }

struct CState {
  std::string bytes;
  DWORD attributes = 0;
  FILETIME written = {};
};

bool ReadState(const std::wstring& path, CState* state) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  state->attributes = data.dwFileAttributes & (kOddAttributes | FILE_ATTRIBUTE_ARCHIVE);
  state->written = data.ftLastWriteTime;
  state->bytes = ReadFile(fs::path(path));
  return true;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Old bytes, an old time and, on every other file, read-only, hidden and system: an earlier
// installation someone has touched.
void MakeOld(const std::vector<std::wstring>& files) {
  for (size_t i = 0; i < files.size(); ++i) {
    SetFileAttributesW(files[i].c_str(), FILE_ATTRIBUTE_NORMAL);
    HANDLE h = CreateFileW(files[i].c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    const std::string old = "old bytes of " + std::to_string(i);
    DWORD put = 0;
    WriteFile(h, old.data(), DWORD(old.size()), &put, nullptr);
    SetFileTime(h, nullptr, nullptr, &kOldTime);
    CloseHandle(h);
    if (i % 2 == 0) SetFileAttributesW(files[i].c_str(), kOddAttributes);
  }
}

struct CListener {
  std::vector<std::wstring> replaced;
  std::vector<std::wstring> unchangedAtReport;  // replaced files that still held their old bytes when reported
  static void VX7Z_CALL OnCreated(void* context, const wchar_t* path, int kind) {
    auto* self = static_cast<CListener*>(context);
    if (kind != VX7Z_REPLACED_FILE) return;
    self->replaced.push_back(path);
    // By its time and size: a held file cannot be read, but its attributes can.
    WIN32_FILE_ATTRIBUTE_DATA now = {};
    if (GetFileAttributesExW(path, GetFileExInfoStandard, &now) && CompareFileTime(&now.ftLastWriteTime, &kOldTime) == 0 &&
        now.nFileSizeLow > 0 && !Exists(std::wstring(path) + L".~vxnew"))
      self->unchangedAtReport.push_back(path);
  }
};

int32_t Extract(const std::wstring& archive, const std::wstring& dest, CListener* listener, Vx7zReport* report) {
  Vx7zJob job = {};
  job.structSize = sizeof job;
  job.archivePath = archive.c_str();
  job.destDir = dest.c_str();
  job.context = listener;
  job.onCreated = listener ? &CListener::OnCreated : nullptr;
  report->structSize = sizeof(Vx7zReport);
  return Vx7zExtractW(&job, report);
}

TEST(Replace, OldFilesStepAsideByRenameAndAHeldOneStaysAsItWas) {
  const std::wstring archive = W(gFixtures + "/good-mx5.7z");
  const fs::path ref = U8(gFixtures + "/ref/good-mx5");
  std::unique_ptr<Vx7zReport> report(new Vx7zReport());
  struct Row {
    const char* what;
    bool listen;
    bool hold;  // the first file held open without sharing, as a running program holds its files
  };
  const Row rows[] = {{"a listening caller keeps the backups", true, false},
                      {"a caller that does not listen gets none", false, false},
                      {"a held file fails the extraction untouched", true, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::wstring dest = std::wstring(kRoot) + L"\\dest";
    RemoveTree(fs::path(kRoot));
    CreateDirectoryW(kRoot, nullptr);
    ASSERT_EQ(VX7Z_OK, Extract(archive, dest, nullptr, report.get())) << report->reason;
    std::vector<std::wstring> files;
    for (auto& e : fs::recursive_directory_iterator(ref))
      if (e.is_regular_file()) files.push_back(dest + L"\\" + fs::relative(e.path(), ref).make_preferred().wstring());
    ASSERT_GE(files.size(), 2u);
    MakeOld(files);
    std::vector<CState> old(files.size());
    for (size_t i = 0; i < files.size(); ++i) ASSERT_TRUE(ReadState(files[i], &old[i]));

    HANDLE held = INVALID_HANDLE_VALUE;
    if (row.hold) held = CreateFileW(files[0].c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    CListener listener;
    const int32_t code = Extract(archive, dest, row.listen ? &listener : nullptr, report.get());
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);

    if (row.listen) {
      EXPECT_EQ(listener.replaced, listener.unchangedAtReport) << "reported after it was touched";
    }
    for (size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE(fs::path(files[i]).u8string());
      EXPECT_FALSE(Exists(files[i] + L".~vxnew")) << "a temporary stayed";
      CState now, backup;
      ASSERT_TRUE(ReadState(files[i], &now));
      const bool hasBackup = ReadState(files[i] + L".~vxold", &backup);
      const bool replaced = !row.hold || code == VX7Z_OK ? true : now.bytes != old[i].bytes;
      if (row.hold && i == 0) {
        EXPECT_EQ(VX7Z_SHARING_VIOLATION, code);
        EXPECT_EQ(files[0], std::wstring(report->failedPath));
        EXPECT_EQ(old[0].bytes, now.bytes);
        EXPECT_EQ(old[0].attributes, now.attributes);
        EXPECT_EQ(0, CompareFileTime(&old[0].written, &now.written));
        EXPECT_FALSE(hasBackup);
        continue;
      }
      if (!replaced) {
        EXPECT_EQ(old[i].bytes, now.bytes);
        EXPECT_FALSE(hasBackup);
        continue;
      }
      if (!row.hold) {
        EXPECT_EQ(VX7Z_OK, code) << report->reason;
      }
      EXPECT_EQ(ReadFile(ref / fs::relative(fs::path(files[i]), fs::path(dest))), now.bytes);
      EXPECT_EQ(row.listen, hasBackup);
      if (hasBackup) {
        EXPECT_EQ(old[i].bytes, backup.bytes);
        EXPECT_EQ(old[i].attributes, backup.attributes);
        EXPECT_EQ(0, CompareFileTime(&old[i].written, &backup.written));
      }
    }
  }
  RemoveTree(fs::path(kRoot));
}

}  // namespace
