// 7zCore.dll's wide exports under Wine, against archives 7zz made: Chinese and full-width
// folder names on a system whose ANSI code page is 1252, one case per result code, the list of
// what was created, cancellation of a 300 MB extraction, and links planted in the destination.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

#include "TestSupport.h"
#include "UnzipCore7z.h"

using namespace vx7ztest;

namespace {

const wchar_t kRoot[] = L"C:\\vx7z-wide-test";

std::wstring W(const std::string& utf8) { return fs::u8path(utf8).make_preferred().wstring(); }
std::wstring Fixture(const std::string& name) { return W(gFixtures + "/" + name); }
std::wstring Join(const std::wstring& a, const std::wstring& b) { return a + L"\\" + b; }

void Clean(const std::wstring& path) { RemoveTree(fs::path(path)); }

// One call of Vx7zExtractW with everything it reports.
struct CRun {
  std::mutex mutex;
  std::vector<std::pair<uint64_t, uint64_t>> progress;
  std::vector<std::pair<std::wstring, int>> created;
  std::atomic<int> inCallback{0};  // reports must never overlap
  std::atomic<bool> overlapped{false};
  std::atomic<bool> cancel{false};
  std::function<void(uint64_t, uint64_t)> progressHook;   // runs inside the progress report
  std::function<void(const std::wstring&, int)> createdHook;  // runs inside the creation report
  std::unique_ptr<Vx7zReport> report{new Vx7zReport()};
  uint64_t memoryLimit = 0;

  static void VX7Z_CALL OnProgress(void* context, uint64_t done, uint64_t total) {
    auto* run = static_cast<CRun*>(context);
    if (run->inCallback++) run->overlapped = true;
    {
      std::lock_guard<std::mutex> lock(run->mutex);
      run->progress.emplace_back(done, total);
    }
    if (run->progressHook) run->progressHook(done, total);
    --run->inCallback;
  }
  static void VX7Z_CALL OnCreated(void* context, const wchar_t* path, int kind) {
    auto* run = static_cast<CRun*>(context);
    if (run->inCallback++) run->overlapped = true;
    {
      std::lock_guard<std::mutex> lock(run->mutex);
      run->created.emplace_back(path, kind);
    }
    if (run->createdHook) run->createdHook(path, kind);
    --run->inCallback;
  }
  static int VX7Z_CALL IsCancelled(void* context) { return static_cast<CRun*>(context)->cancel.load() ? 1 : 0; }

  int32_t Extract(const std::wstring& archive, const std::wstring& dest) {
    Vx7zJob job = {};
    job.structSize = sizeof job;
    job.archivePath = archive.c_str();
    job.destDir = dest.c_str();
    job.context = this;
    job.onProgress = &OnProgress;
    job.onCreated = &OnCreated;
    job.isCancelled = &IsCancelled;
    job.memoryLimit = memoryLimit;
    report->structSize = sizeof(Vx7zReport);
    int32_t code = Vx7zExtractW(&job, report.get());
    EXPECT_EQ(report->code, code);
    EXPECT_FALSE(overlapped.load()) << "two reports at once";
    // The progress contract: done grows toward total, done == total last and only on success.
    uint64_t prev = 0;
    for (size_t i = 0; i < progress.size(); ++i) {
      EXPECT_GE(progress[i].first, prev);
      prev = progress[i].first;
      const bool full = progress[i].first == progress[i].second;
      EXPECT_EQ(full, code == VX7Z_OK && i + 1 == progress.size()) << i;
    }
    return code;
  }
  std::wstring FailedPath() const { return report->failedPath; }
};

uint64_t FileBytes(const fs::path& root, uint64_t* files = nullptr, uint64_t* folders = nullptr) {
  uint64_t bytes = 0;
  for (auto& e : fs::recursive_directory_iterator(root)) {
    if (folders && e.is_directory()) ++*folders;
    if (e.is_regular_file() && e.file_size() > 0) {
      bytes += e.file_size();
      if (files) ++*files;
    }
  }
  return bytes;
}

// The installer resolves the exports by name; they are plain C names in both builds.
TEST(WideExport, ResolvesByPlainName) {
  HMODULE dll = GetModuleHandleW(L"7zCore.dll");
  ASSERT_NE(dll, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(dll, "Vx7zQueryW")), reinterpret_cast<void*>(&Vx7zQueryW));
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(dll, "Vx7zExtractW")), reinterpret_cast<void*>(&Vx7zExtractW));
}

// Folder and archive names no ANSI code page 1252 can hold, and full-width letters its best-fit
// mapping would turn into plain ones: the tree lands exactly there.
TEST(WideExport, ChineseAndFullWidthPathsOnCodePage1252) {
  EXPECT_EQ(GetACP(), 1252u) << "the premise: an ANSI code page without these characters";
  const std::wstring base = Join(kRoot, L"\u5B89\u88C5");  // 安装
  Clean(base);
  CreateDirectoryW(kRoot, nullptr);
  CreateDirectoryW(base.c_str(), nullptr);
  const std::wstring archive = Join(base, L"\u6570\u636E\u5305.7z");  // 数据包.7z
  ASSERT_TRUE(CopyFileW(Fixture("good-mx5.7z").c_str(), archive.c_str(), FALSE));
  const std::wstring dest = Join(base, L"\uFF27\uFF41\uFF4D\uFF45\uFF53");  // Ｇａｍｅｓ
  CRun run;
  ASSERT_EQ(run.Extract(archive, dest), VX7Z_OK) << run.report->reason;
  ExpectSameTree(U8(gFixtures + "/ref/good-mx5"), fs::path(dest), true);
  EXPECT_EQ(GetFileAttributesW(Join(base, L"Games").c_str()), INVALID_FILE_ATTRIBUTES);
  // The report: what the headers said, no path, no reason.
  uint64_t files = 0, folders = 0;
  const uint64_t bytes = FileBytes(fs::path(dest), &files, &folders);
  EXPECT_EQ(run.report->totalUnpacked, bytes);
  EXPECT_EQ(run.report->fileCount, files);
  EXPECT_EQ(run.report->folderCount, folders);
  EXPECT_EQ(run.FailedPath(), L"");
  EXPECT_STREQ(run.report->reason, "");
  // Querying tells the same before anything is written.
  auto query = std::make_unique<Vx7zReport>();
  query->structSize = sizeof(Vx7zReport);
  EXPECT_EQ(Vx7zQueryW(archive.c_str(), query.get()), VX7Z_OK);
  EXPECT_EQ(query->totalUnpacked, bytes);
  EXPECT_EQ(query->fileCount, files);
  EXPECT_EQ(query->folderCount, folders);
  Clean(base);
}

// Every folder (the destination's missing parents too) and file, once, with its full path; on
// a second run every file as replaced and no folder.
TEST(WideExport, ReportsWhatItCreatesAndReplaces) {
  const std::wstring base = Join(kRoot, L"created"), dest = Join(base, L"\u65B0\\\u76EE\u5F55");  // 新\目录
  Clean(base);
  CreateDirectoryW(kRoot, nullptr);
  CreateDirectoryW(base.c_str(), nullptr);
  std::set<std::wstring> wantFolders = {Join(base, L"\u65B0"), dest}, wantFiles;
  const fs::path ref = U8(gFixtures + "/ref/good-mx5");
  for (auto& e : fs::recursive_directory_iterator(ref)) {
    std::wstring p = Join(dest, fs::relative(e.path(), ref).make_preferred().wstring());
    (e.is_directory() ? wantFolders : wantFiles).insert(p);
  }
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass ? "second run" : "first run");
    CRun run;
    ASSERT_EQ(run.Extract(Fixture("good-mx5.7z"), dest), VX7Z_OK) << run.report->reason;
    std::multiset<std::wstring> folders, files, replaced;
    for (const auto& [path, kind] : run.created)
      (kind == VX7Z_CREATED_FOLDER ? folders : kind == VX7Z_CREATED_FILE ? files : replaced).insert(path);
    std::multiset<std::wstring> f(wantFiles.begin(), wantFiles.end());
    if (pass == 0) {
      EXPECT_EQ(folders, std::multiset<std::wstring>(wantFolders.begin(), wantFolders.end()));
      EXPECT_EQ(files, f);
      EXPECT_TRUE(replaced.empty());
    } else {
      EXPECT_TRUE(folders.empty());
      EXPECT_TRUE(files.empty());
      EXPECT_EQ(replaced, f);
    }
  }
  Clean(base);
}

// Flips one byte of a copy of an archive.
void Damage(const std::wstring& from, const std::wstring& to, uint64_t at) {
  std::string bytes = ReadFile(fs::path(from));
  bytes[size_t(at)] = char(bytes[size_t(at)] ^ 0x55);
  std::ofstream(fs::path(to), std::ios::binary) << bytes;
}

struct CodeCase {
  const char* what;
  int32_t code;
  uint32_t systemError;                 // expected, or 0 for any
  std::function<void(CRun&, std::wstring& archive, std::wstring& dest, std::wstring& concerned)> setUp;
};

// One case per result code (but the internal one, which needs a fault of the library): the
// code, the system's error where there is one, the path concerned, and no damaged file left.
TEST(WideExport, EachFailureHasItsCode) {
  const std::wstring base = Join(kRoot, L"codes");
  Clean(base);
  CreateDirectoryW(kRoot, nullptr);
  CreateDirectoryW(base.c_str(), nullptr);
  const std::wstring defaultDest = Join(base, L"\u76EE\u6807");  // 目标
  HANDLE held = INVALID_HANDLE_VALUE;  // a file a case keeps open during the call
  auto release = [&] {
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    held = INVALID_HANDLE_VALUE;
  };
  const CodeCase cases[] = {
      {"missing archive", VX7Z_ARCHIVE_UNREADABLE, ERROR_FILE_NOT_FOUND,
       [&](CRun&, std::wstring& a, std::wstring&, std::wstring& c) { c = a = Join(base, L"\u6CA1\u6709.7z"); }},
      {"archive held open without sharing", VX7Z_ARCHIVE_UNREADABLE, ERROR_SHARING_VIOLATION,
       [&](CRun&, std::wstring& a, std::wstring&, std::wstring& c) {
         c = a = Join(base, L"held.7z");
         CopyFileW(Fixture("good-mx1.7z").c_str(), a.c_str(), FALSE);
         held = CreateFileW(a.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
       }},
      {"damaged data", VX7Z_ARCHIVE_CORRUPT, 0,
       [&](CRun&, std::wstring& a, std::wstring& d, std::wstring& c) {
         // Each file of this archive is a stored folder of its own: byte 40 lies in the first file.
         a = Join(base, L"damaged.7z");
         Damage(Fixture("good-copy-solid-off.7z"), a, 40);
         c = d;  // the damaged file's own path, checked below to be gone
       }},
      {"unsupported method", VX7Z_UNSUPPORTED_METHOD, 0,
       [&](CRun&, std::wstring& a, std::wstring&, std::wstring& c) { c = a = Fixture("unsupported-unknown-method.7z"); }},
      {"encrypted data", VX7Z_ENCRYPTED, 0,
       [&](CRun&, std::wstring& a, std::wstring&, std::wstring& c) { c = a = Fixture("encrypted-aes.7z"); }},
      {"encrypted header", VX7Z_ENCRYPTED, 0,
       [&](CRun&, std::wstring& a, std::wstring&, std::wstring& c) { c = a = Fixture("encrypted-aes-header.7z"); }},
      {"file held open by another program", VX7Z_SHARING_VIOLATION, ERROR_SHARING_VIOLATION,
       [&](CRun&, std::wstring&, std::wstring& d, std::wstring& c) {
         CreateDirectoryW(d.c_str(), nullptr);
         c = Join(d, L"random.bin");
         held = CreateFileW(c.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
       }},
      {"dictionary over the memory limit", VX7Z_OUT_OF_MEMORY, 0,
       [&](CRun& r, std::wstring& a, std::wstring&, std::wstring& c) {
         a = Fixture("good-lzma-d64m.7z");
         r.memoryLimit = 256 << 10;
         c.clear();
       }},
      {"destination is a file", VX7Z_WRITE_FAILED, 0,
       [&](CRun&, std::wstring&, std::wstring& d, std::wstring& c) {
         c = d = Join(base, L"a-file");
         std::ofstream(fs::path(d), std::ios::binary) << "not a folder";
       }},
      {"no archive path", VX7Z_BAD_ARGUMENT, 0, [&](CRun&, std::wstring& a, std::wstring&, std::wstring& c) { a.clear(); c.clear(); }},
      {"no destination", VX7Z_BAD_ARGUMENT, 0, [&](CRun&, std::wstring&, std::wstring& d, std::wstring& c) { d.clear(); c.clear(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Clean(defaultDest);
    CRun run;
    std::wstring archive = Fixture("good-mx5.7z"), dest = defaultDest, concerned;
    c.setUp(run, archive, dest, concerned);
    const int32_t code = run.Extract(archive, dest);
    release();
    EXPECT_EQ(code, c.code) << run.report->reason;
    if (c.systemError) {
      EXPECT_EQ(run.report->systemError, c.systemError) << run.report->reason;
    }
    EXPECT_NE(run.report->reason[0], '\0');
    if (c.code == VX7Z_ARCHIVE_CORRUPT) {
      // The damaged file's path, under the destination, and the file itself gone.
      EXPECT_EQ(run.FailedPath().compare(0, dest.size(), dest), 0) << fs::path(run.FailedPath()).u8string();
      EXPECT_EQ(GetFileAttributesW(run.report->failedPath), INVALID_FILE_ATTRIBUTES);
    } else if (!concerned.empty()) {
      EXPECT_EQ(fs::path(run.FailedPath()).lexically_normal(), fs::path(concerned).lexically_normal());
    } else {
      EXPECT_EQ(run.FailedPath(), L"");
    }
  }
  // Calls without a usable job or report change nothing and say so.
  EXPECT_EQ(Vx7zExtractW(nullptr, nullptr), VX7Z_BAD_ARGUMENT);
  Vx7zJob job = {};
  job.structSize = sizeof job - 1;
  EXPECT_EQ(Vx7zExtractW(&job, nullptr), VX7Z_BAD_ARGUMENT);
  auto report = std::make_unique<Vx7zReport>();
  report->structSize = 12;
  report->code = -1;
  EXPECT_EQ(Vx7zQueryW(Fixture("good-mx5.7z").c_str(), report.get()), VX7Z_BAD_ARGUMENT);
  EXPECT_EQ(report->code, -1);
  EXPECT_EQ(Vx7zQueryW(nullptr, nullptr), VX7Z_BAD_ARGUMENT);
  Clean(base);
}

// Cancelled a little way into 300 MB: "cancelled" soon after the request (printed), and nothing
// reported after the call returned. (That no file is left partly written is checked on the
// same layer by the core tests under Wine.)
TEST(WideExport, CancelStopsSoon) {
  const std::wstring dest = Join(kRoot, L"cancel");
  Clean(dest);
  CRun run;
  std::chrono::steady_clock::time_point requested;
  run.progressHook = [&](uint64_t done, uint64_t total) {
    if (done >= total / 8 && !run.cancel.load()) {
      requested = std::chrono::steady_clock::now();
      run.cancel = true;
    }
  };
  ASSERT_EQ(run.Extract(Fixture("big-payload.7z"), dest), VX7Z_CANCELLED) << run.report->reason;
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - requested).count();
  const size_t reports = run.progress.size() + run.created.size();
  std::printf("[ cancel   ] requested after %.0f of %.0f MB; returned %.0f ms after the request\n",
              run.progress.back().first / 1e6, run.report->totalUnpacked / 1e6, ms);
  Sleep(100);
  EXPECT_EQ(run.progress.size() + run.created.size(), reports) << "reports after the call returned";
  EXPECT_LT(run.progress.back().first, run.report->totalUnpacked);
  Clean(dest);
}

// In the 32-bit build the default budget must be what the address space can give: a window of
// nearly the whole budget is allocated and used; and where a caller sets a budget beyond the
// address space, decoding threads that cannot get their 1 GiB windows end the call with the
// memory code instead of leaving it waiting.
TEST(WideExport, MemoryBudgetFitsTheAddressSpace) {
  if (sizeof(void*) != 4) GTEST_SKIP() << "a 64-bit process has address space to spare";
  const std::wstring dest = Join(kRoot, L"big-window");
  Clean(dest);
  CRun fits;
  EXPECT_EQ(fits.Extract(Fixture("good-crafted-big-window.7z"), dest), VX7Z_OK) << fits.report->reason;
  EXPECT_EQ(fs::file_size(fs::path(Join(dest, L"zeros.bin"))), 360u << 20);
  Clean(dest);
  CRun over;
  over.memoryLimit = 3ull << 30;
  EXPECT_EQ(over.Extract(Fixture("hostile-lzma2-windows.7z"), dest), VX7Z_OUT_OF_MEMORY) << over.report->reason;
  std::printf("[ memory   ] two 1 GiB windows in 32 bits: %s\n", over.report->reason);
  Clean(dest);
}

std::string UnixPath(const std::wstring& windowsPath) {
  std::string p = fs::path(windowsPath).u8string();
  for (char& ch : p)
    if (ch == '\\') ch = '/';
  return p.compare(0, 2, "Z:") == 0 ? p.substr(2) : p;
}

// Runs a shell command on the Unix side and waits for it: Wine cannot make a junction, but it
// shows a Unix symbolic link as one and follows it like one. Wine starts Unix programs without
// a process to wait for, so the command leaves a mark when it is done.
void Unix(const std::string& command) {
  const std::wstring mark = W(gScratch + "/unix-command-done");
  fs::create_directories(W(gScratch));
  DeleteFileW(mark.c_str());
  std::wstring line = L"/bin/sh -c \"" + fs::u8path(command + "; touch '" + UnixPath(mark) + "'").wstring() + L"\"";
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(CreateProcessW(L"Z:\\bin\\sh", &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  for (int i = 0; i < 2000 && GetFileAttributesW(mark.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(5);
  EXPECT_TRUE(DeleteFileW(mark.c_str())) << "the command did not finish: " << command;
}

// A hard link planted in the destination, a link to a folder outside, and a folder swapped for
// such a link while the extraction runs: nothing outside changes.
TEST(WideExport, LinksNeverRedirectWrites) {
  const std::wstring base = W(gScratch + "/wide-links"), dest = Join(base, L"dest"), outside = Join(base, L"outside");
  // Removed from the Unix side: removing a tree from here would follow the links into it.
  auto clean = [&] { Unix("rm -rf '" + UnixPath(base) + "'"); };
  struct Case {
    const char* what;
    int32_t code;
    std::function<void()> plant;
    const wchar_t* swapFolder;
  };
  const Case cases[] = {
      {"hard link to a file outside", VX7Z_OK,
       [&] { ASSERT_TRUE(CreateHardLinkW(Join(dest, L"top.txt").c_str(), Join(outside, L"secret.txt").c_str(), nullptr)); },
       nullptr},
      {"link to a folder outside", VX7Z_WRITE_FAILED,
       [&] { Unix("ln -s '" + UnixPath(outside) + "' '" + UnixPath(Join(dest, L"sub")) + "'"); }, nullptr},
      // Wine follows a link to a file even when asked not to, so it is refused here (Windows
      // shows the link itself, which is then replaced).
      {"link to a file outside", VX7Z_WRITE_FAILED,
       [&] { Unix("ln -s '" + UnixPath(Join(outside, L"secret.txt")) + "' '" + UnixPath(Join(dest, L"top.txt")) + "'"); },
       nullptr},
      {"folder swapped for a link", VX7Z_WRITE_FAILED, nullptr, L"sub"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clean();
    fs::create_directories(fs::path(dest));
    fs::create_directories(fs::path(outside));
    std::ofstream(fs::path(Join(outside, L"secret.txt")), std::ios::binary) << "secret\n";
    if (c.plant) c.plant();
    CRun run;
    // The folder is swapped at the first report of something inside it: by then it is made and checked.
    bool swapped = false;
    if (c.swapFolder)
      run.createdHook = [&](const std::wstring& path, int) {
        const std::wstring folder = Join(dest, c.swapFolder);
        if (swapped || path.size() <= folder.size() || path.compare(0, folder.size() + 1, folder + L"\\") != 0) return;
        swapped = true;
        Unix("mv '" + UnixPath(folder) + "' '" + UnixPath(Join(base, L"aside")) + "' && ln -s '" + UnixPath(outside) + "' '" +
             UnixPath(folder) + "'");
      };
    EXPECT_EQ(run.Extract(Fixture("good-links-target.7z"), dest), c.code) << run.report->reason;
    if (c.code != VX7Z_OK) {
      EXPECT_NE(run.FailedPath().find(c.swapFolder ? L"sub" : L"dest\\"), std::wstring::npos) << run.report->reason;
    }
    EXPECT_EQ(swapped, c.swapFolder != nullptr);
    EXPECT_EQ(Snapshot(fs::path(outside)).size(), 1u) << "something was written outside";
    EXPECT_EQ(ReadFile(fs::path(Join(outside, L"secret.txt"))), "secret\n");
    if (c.code == VX7Z_OK) {
      // The planted name stepped aside as the backup a listening caller gets; it still leads outside.
      EXPECT_TRUE(DeleteFileW(Join(dest, L"top.txt.~vxold").c_str()));
      ExpectSameTree(U8(gFixtures + "/ref/good-links-target"), fs::path(dest), false);
    }
  }
  clean();
}

// A volume that fills up, and a folder nothing may be created in: their codes, the system's
// error, the path, and only whole files left. Needs with-small-volume.sh and a prefix of its own.
TEST(SmallVolume, FullDiskAndLockedFolder) {
  const char* volume = std::getenv("VX7Z_SMALL_VOLUME");
  if (!volume) GTEST_SKIP() << "no small volume here (run through with-small-volume.sh where mounting is allowed)";
  struct Case {
    const char* folder;
    int32_t code;
    std::set<uint32_t> errors;
  };
  const Case cases[] = {{"full", VX7Z_DISK_FULL, {ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL}},
                        {"locked", VX7Z_ACCESS_DENIED, {ERROR_ACCESS_DENIED}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::wstring folder = W(HostPath(std::string(volume) + "/" + c.folder));
    if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
      std::printf("[ skipped  ] %s: this volume cannot lock a folder\n", c.folder);
      continue;
    }
    const std::wstring dest = Join(folder, L"\u76EE\u6807");
    CRun run;
    EXPECT_EQ(run.Extract(Fixture("good-mx0.7z"), dest), c.code) << run.report->reason;
    EXPECT_TRUE(c.errors.count(run.report->systemError)) << run.report->systemError;
    EXPECT_EQ(run.FailedPath().compare(0, dest.size(), dest), 0) << fs::path(run.FailedPath()).u8string();
    // What is left is whole: the files 7zz extracted, with their bytes.
    const fs::path ref = U8(gFixtures + "/ref/good-mx0");
    std::error_code ec;
    if (fs::exists(fs::path(dest), ec)) {
      for (auto& e : fs::recursive_directory_iterator(fs::path(dest))) {
        if (e.is_regular_file()) {
          EXPECT_EQ(ReadFile(e.path()), ReadFile(ref / fs::relative(e.path(), fs::path(dest))));
        }
      }
    }
    Clean(dest);
  }
}

}  // namespace
