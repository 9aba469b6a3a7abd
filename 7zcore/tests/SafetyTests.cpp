// What the library promises its callers beyond the bytes: cancellation, the list of what it
// creates, links in the destination, running out of memory, full and locked volumes, paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "ArchiveReader.h"
#include "Bzip2Decoder.h"
#include "Crc32.h"
#include "Extractor.h"
#include "TestSupport.h"
#include "Utf16.h"
#include "platform/PlatformIo.h"

#ifndef _WIN32
#include <errno.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace vx7ztest;
using vx7z::Result;

namespace {

std::string Fixture(const std::string& name) { return gFixtures + "/" + name; }

vx7z::Status Extract(const std::string& archive, const std::string& dest, const vx7z::CExtractOptions& options = {},
                     vx7z::CreatedFn onCreated = {}) {
  std::unique_ptr<vx7z::IInFile> file;
  VX7Z_TRY(vx7z::OpenArchiveFile(archive, file));
  std::unique_ptr<vx7z::IFileSystem> fs;
  VX7Z_TRY(vx7z::OpenDestination(dest, fs, std::move(onCreated)));
  return vx7z::ExtractArchive(*file, fs.get(), options);
}

// Name, size and CRC of every file, as the archive's headers give them.
std::map<std::string, std::pair<uint64_t, uint32_t>> FilesOf(const std::string& archive) {
  std::map<std::string, std::pair<uint64_t, uint32_t>> out;
  std::unique_ptr<vx7z::IInFile> file;
  vx7z::CArchiveDb db;
  EXPECT_TRUE(vx7z::OpenArchiveFile(archive, file).ok());
  if (!file || !vx7z::ReadArchive(*file, vx7z::CReadLimits(), db).ok()) return out;
  for (const auto& f : db.files)
    if (!f.isDir) out[f.name] = {f.size, f.crc};
  return out;
}

// Every file under dest is one of the archive's, whole: its size and CRC are the archive's.
void ExpectOnlyWholeFiles(const fs::path& dest, const std::map<std::string, std::pair<uint64_t, uint32_t>>& files,
                          size_t& count) {
  count = 0;
  std::error_code ec;
  if (!fs::exists(dest, ec)) return;
  for (auto& e : fs::recursive_directory_iterator(dest)) {
    if (!e.is_regular_file()) continue;
    const std::string rel = fs::relative(e.path(), dest).generic_u8string();
    auto it = files.find(rel);
    if (it == files.end()) {
      ADD_FAILURE() << "unexpected file " << rel;
      continue;
    }
    const std::string data = ReadFile(e.path());
    EXPECT_EQ(data.size(), it->second.first) << "partly written: " << rel;
    EXPECT_EQ(vx7z::Crc32(reinterpret_cast<const uint8_t*>(data.data()), data.size()), it->second.second) << rel;
    ++count;
  }
}

double MsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// The caller's request stops every lane and thread of a 300 MB extraction: "cancelled" comes
// back soon after the request (the time is printed), before the end, and no file is left
// partly written.
TEST(Cancel, StopsSoonAndLeavesOnlyWholeFiles) {
  const std::string archive = Fixture("big-payload.7z");
  const auto files = FilesOf(archive);
  ASSERT_GT(files.size(), 100u);
  for (unsigned lanes : {1u, 2u}) {
    SCOPED_TRACE(std::to_string(lanes) + " lane(s)");
    const std::string dest = gScratch + "/cancel";
    RemoveTree(U8(dest));
    std::atomic<bool> cancel{false};
    std::atomic<uint64_t> done{0}, total{0};
    std::chrono::steady_clock::time_point requested;
    vx7z::CExtractOptions options;
    options.folderLanes = lanes;
    options.isCancelled = [&] { return cancel.load(); };
    options.onProgress = [&](uint64_t d, uint64_t t) {
      done = d;
      total = t;
      if (d >= t / 8 && !cancel.load()) {
        requested = std::chrono::steady_clock::now();
        cancel = true;
      }
    };
    vx7z::Status st = Extract(archive, dest, options);
    const double ms = MsSince(requested);
    ASSERT_EQ(st.result(), Result::cancelled) << st.Describe();
    EXPECT_LT(done.load(), total.load());
    std::printf("[ cancel   ] %u lane(s): requested after %.0f of %.0f MB; returned %.0f ms after the request\n", lanes,
                done.load() / 1e6, total.load() / 1e6, ms);
    size_t whole = 0;
    ExpectOnlyWholeFiles(U8(dest), files, whole);
    EXPECT_LT(whole, files.size());
    RemoveTree(U8(dest));
  }
}

// Each decoder without an LZMA window (the slowest per byte among them PPMd) asks the stop
// signal every few hundred kilobytes: the time from the request to the return is printed per
// method, and no file is left partly written.
TEST(Cancel, EveryMethodStopsWithinAPiece) {
  for (const char* method : {"ppmd", "bzip2", "deflate", "deflate64"}) {
    SCOPED_TRACE(method);
    const std::string archive = Fixture(std::string("cancel-") + method + ".7z");
    const auto files = FilesOf(archive);
    ASSERT_EQ(files.size(), 1u);
    const std::string dest = gScratch + "/cancel-" + method;
    RemoveTree(U8(dest));
    std::atomic<bool> cancel{false};
    std::atomic<uint64_t> done{0}, total{0};
    std::chrono::steady_clock::time_point requested;
    vx7z::CExtractOptions options;
    options.isCancelled = [&] { return cancel.load(); };
    options.onProgress = [&](uint64_t d, uint64_t t) {
      done = d;
      total = t;
      if (d > 0 && !cancel.load()) {
        requested = std::chrono::steady_clock::now();
        cancel = true;
      }
    };
    vx7z::Status st = Extract(archive, dest, options);
    const double ms = MsSince(requested);
    ASSERT_EQ(st.result(), Result::cancelled) << st.Describe();
    std::printf("[ cancel   ] %s: requested after %.1f of %.1f MB; returned %.1f ms after the request\n", method,
                done.load() / 1e6, total.load() / 1e6, ms);
    size_t whole = 0;
    ExpectOnlyWholeFiles(U8(dest), files, whole);
    EXPECT_EQ(whole, 0u);
    RemoveTree(U8(dest));
  }
}

// A BZip2 block holds up to 900 000 symbols, decoded before its first byte comes out: the
// decoder asks the stop signal while it decodes them, and a request stops it within the block.
TEST(Cancel, Bzip2AsksWithinABlock) {
  std::unique_ptr<vx7z::IInFile> file;
  vx7z::CArchiveDb db;
  ASSERT_TRUE(vx7z::OpenArchiveFile(Fixture("cancel-bzip2.7z"), file).ok());
  ASSERT_TRUE(vx7z::ReadArchive(*file, vx7z::CReadLimits(), db).ok());
  ASSERT_EQ(db.packSizes.size(), 1u);
  for (unsigned askedBeforeStop : {1u, 2u, 5u}) {
    SCOPED_TRACE(askedBeforeStop);
    unsigned asked = 0;
    vx7z::CStopSignal stop([&] { return ++asked >= askedBeforeStop; });
    vx7z::CPackSource pack(*file, db.packOffsets[0], db.packSizes[0]);
    vx7z::CBzip2Source bzip2(pack, &stop);
    std::vector<uint8_t> out(vx7z::kStopCheckBytes);
    size_t got = 0;
    const vx7z::Status st = bzip2.Read(out.data(), out.size(), got);
    EXPECT_EQ(st.result(), Result::cancelled) << st.Describe();
    EXPECT_EQ(asked, askedBeforeStop);
  }
}

struct CreatedReport {
  vx7z::CreatedKind kind;
  std::string path;
  bool ready;  // at the time of the report: a folder exists, a new file is empty, a replaced one unchanged
};

// Every folder and file the extraction makes is reported once, with its full path, before
// anything is written into it; the destination's missing parents too. A second run reports
// every file as replaced while it still holds its old bytes, and no folder.
TEST(Created, EveryFolderAndFileIsReportedBeforeItIsWritten) {
  const fs::path base = U8(gScratch + "/created");
  RemoveTree(base);
  fs::create_directories(base);
  const fs::path dest = base / "new-parent" / "dest";
  const fs::path ref = U8(Fixture("ref/good-mx5"));
  std::set<std::string> refFiles, refFolders;
  std::map<std::string, std::string> oldBytes;
  for (auto& e : fs::recursive_directory_iterator(ref)) {
    const std::string p = (dest / fs::relative(e.path(), ref)).lexically_normal().u8string();
    (e.is_directory() ? refFolders : refFiles).insert(p);
  }
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first run" : "second run");
    std::mutex mutex;
    std::vector<CreatedReport> reports;
    auto onCreated = [&](vx7z::CreatedKind kind, const std::string& path) {
      std::error_code ec;
      const fs::path p = U8(path);
      // A new path is named before it is made (a journal written from the report never misses
      // it); a replaced one while it still holds its old bytes.
      bool ready = false;
      if (kind == vx7z::CreatedKind::replacedFile)
        ready = oldBytes.count(p.lexically_normal().u8string()) && ReadFile(p) == oldBytes[p.lexically_normal().u8string()];
      else
        ready = fs::symlink_status(p, ec).type() == fs::file_type::not_found;
      std::lock_guard<std::mutex> lock(mutex);
      reports.push_back({kind, p.lexically_normal().u8string(), ready});
    };
    ASSERT_TRUE(Extract(Fixture("good-mx5.7z"), dest.u8string(), {}, onCreated).ok());
    std::multiset<std::string> folders, files, replaced;
    for (const auto& r : reports) {
      EXPECT_TRUE(r.ready) << "reported after it was made or written: " << r.path;
      (r.kind == vx7z::CreatedKind::folder ? folders : r.kind == vx7z::CreatedKind::file ? files : replaced).insert(r.path);
    }
    std::multiset<std::string> wantFolders(refFolders.begin(), refFolders.end()), wantFiles(refFiles.begin(), refFiles.end());
    if (run == 0) {
      wantFolders.insert((base / "new-parent").lexically_normal().u8string());
      wantFolders.insert(dest.lexically_normal().u8string());
      EXPECT_EQ(folders, wantFolders);
      EXPECT_EQ(files, wantFiles);
      EXPECT_TRUE(replaced.empty());
      for (const auto& f : refFiles) oldBytes[f] = ReadFile(U8(f));
    } else {
      EXPECT_TRUE(folders.empty());
      EXPECT_TRUE(files.empty());
      EXPECT_EQ(replaced, wantFiles);
    }
  }
  bool dirTimes = true;
#ifdef _WIN32
  // A listening caller owns the backups of what the second run replaced: each holds the old bytes.
  // Deleting them here touches their folders' times, which are then no longer the archive's.
  dirTimes = false;
  for (const auto& f : refFiles) {
    const fs::path backup = U8(f + ".~vxold");
    std::error_code ec;
    ASSERT_TRUE(fs::is_regular_file(backup, ec)) << "no backup beside " << f;
    EXPECT_EQ(ReadFile(backup), oldBytes[f]) << f;
    fs::permissions(backup, fs::perms::owner_write, fs::perm_options::add, ec);
    fs::remove(backup, ec);
  }
#endif
  ExpectSameTree(ref, dest, dirTimes);
  RemoveTree(base);
}

// Another program makes a reported path between the report and its creation: the library takes
// the report back (notCreated), so that a caller's rollback never removes what is not ours. A
// folder is then used as one that was there; a file is left untouched and its entry fails,
// never replaced after it was announced as new.
TEST(Created, PathMadeByAnotherProgramMeanwhileIsTakenBack) {
  const fs::path base = U8(gScratch + "/created-race"), dest = base / "dest";
  for (const auto kind : {vx7z::CreatedKind::folder, vx7z::CreatedKind::file}) {
    const bool folder = kind == vx7z::CreatedKind::folder;
    SCOPED_TRACE(folder ? "a folder" : "a file");
    RemoveTree(base);
    fs::create_directories(dest);
    std::string planted;
    std::vector<std::pair<vx7z::CreatedKind, std::string>> reports;
    auto onCreated = [&](vx7z::CreatedKind k, const std::string& path) {
      reports.emplace_back(k, path);
      if (k != kind || !planted.empty()) return;
      planted = path;
      if (folder) fs::create_directory(U8(path));
      else std::ofstream(U8(path), std::ios::binary) << "theirs\n";
    };
    const vx7z::Status st = Extract(Fixture("good-mx5.7z"), dest.u8string(), {}, onCreated);
    ASSERT_FALSE(planted.empty());
    const auto at = std::find(reports.begin(), reports.end(), std::make_pair(kind, planted));
    ASSERT_NE(at, reports.end());
    ASSERT_NE(at + 1, reports.end()) << "never taken back";
    EXPECT_EQ(at[1], std::make_pair(vx7z::CreatedKind::notCreated, planted));
    EXPECT_EQ(std::count_if(reports.begin(), reports.end(), [&](const auto& r) { return r.second == planted; }), 2);
    if (folder) {
      EXPECT_TRUE(st.ok()) << st.Describe();
      ExpectSameTree(U8(Fixture("ref/good-mx5")), dest, false);
    } else {
      EXPECT_EQ(st.result(), Result::writeFailed) << st.Describe();
      EXPECT_EQ(U8(st.path()).lexically_normal(), U8(planted).lexically_normal());
      EXPECT_EQ(ReadFile(U8(planted)), "theirs\n");
      std::error_code ec;
      EXPECT_FALSE(fs::exists(U8(planted + ".~vxold"), ec));
      EXPECT_FALSE(fs::exists(U8(planted + ".~vxnew"), ec));
    }
  }
  RemoveTree(base);
}

TEST(Query, TellsSizesAndCountsOrWhyNot) {
  struct Case {
    const char* archive;
    Result expected;
  };
  const Case cases[] = {
      {"good-mx5.7z", Result::ok},         {"good-mx9.7z", Result::ok},
      {"encrypted-aes.7z", Result::encrypted}, {"encrypted-aes-header.7z", Result::encrypted},
      {"unsupported-unknown-method.7z", Result::unsupported}, {"bad-truncated.7z", Result::corrupt},
      {"no-such.7z", Result::archiveUnreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    std::unique_ptr<vx7z::IInFile> file;
    vx7z::CArchiveSummary summary;
    vx7z::Status st = vx7z::OpenArchiveFile(Fixture(c.archive), file);
    if (st.ok()) st = vx7z::QueryArchive(*file, vx7z::CReadLimits(), summary);
    EXPECT_EQ(st.result(), c.expected) << st.Describe();
    if (c.expected != Result::ok) continue;
    // What 7zz extracted: the bytes of the non-empty files, and the folders.
    uint64_t bytes = 0, withData = 0, folders = 0;
    const std::string name(c.archive);
    for (auto& e : fs::recursive_directory_iterator(U8(Fixture("ref/" + name.substr(0, name.size() - 3))))) {
      folders += e.is_directory();
      if (e.is_regular_file() && e.file_size() > 0) {
        bytes += e.file_size();
        ++withData;
      }
    }
    EXPECT_TRUE(summary.known);
    EXPECT_EQ(summary.totalUnpacked, bytes);
    EXPECT_EQ(summary.fileCount, withData);
    EXPECT_EQ(summary.folderCount, folders);
  }
}

TEST(Paths, Utf16SurvivesUtf8BothWays) {
  struct Case {
    std::u16string wide;
    std::string utf8;
  };
  const Case cases[] = {
      {u"", ""},
      {u"plain\\path.txt", "plain\\path.txt"},
      {u"D:\\\u5B89\u88C5", "D:\\\xE5\xAE\x89\xE8\xA3\x85"},
      {u"\uFF27\uFF41\uFF4D\uFF45\uFF53", "\xEF\xBC\xA7\xEF\xBD\x81\xEF\xBD\x8D\xEF\xBD\x85\xEF\xBD\x93"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {std::u16string(1, char16_t(0xD800)) + u"x", "\xED\xA0\x80x"},  // unpaired surrogates keep their value
      {u"a" + std::u16string(1, char16_t(0xDC00)), "a\xED\xB0\x80"},
      {u"a" + std::u16string(1, char16_t(0xDBFF)), "a\xED\xAF\xBF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vx7z::Utf16ToUtf8(c.wide), c.utf8);
    EXPECT_TRUE(vx7z::Utf8ToUtf16(c.utf8) == c.wide) << c.utf8;
  }
  // Bytes that are not UTF-8 become U+FFFD, one for each byte that cannot start a character.
  const std::pair<std::string, std::u16string> invalid[] = {
      {"\xFF", u"\uFFFD"}, {"\xC0\x80", u"\uFFFD\uFFFD"}, {"\xE4\xB8", u"\uFFFD\uFFFD"},
      {"a\xF4\x90\x80\x80", u"a\uFFFD\uFFFD\uFFFD\uFFFD"}, {"\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& [bytes, wide] : invalid) EXPECT_TRUE(vx7z::Utf8ToUtf16(bytes) == wide) << bytes;
}

#ifndef _WIN32

// A hard link or a symbolic link planted in the destination, or a folder swapped for a link
// while the extraction runs, never lets a write reach what it points to.
TEST(Links, PlantedOrSwappedLinksNeverRedirectWrites) {
  const fs::path base = U8(gScratch + "/links");
  struct Case {
    const char* what;
    Result expected;
    std::function<void(const fs::path& dest, const fs::path& outside)> plant;
    const char* swapFolder;  // a folder replaced by a link to `outside` once it is made and checked
  };
  const Case cases[] = {
      {"hard link to a file outside", Result::ok,
       [](const fs::path& d, const fs::path& o) { fs::create_hard_link(o / "secret.txt", d / "top.txt"); }, nullptr},
      {"symbolic link to a file outside", Result::ok,
       [](const fs::path& d, const fs::path& o) { fs::create_symlink(o / "secret.txt", d / "top.txt"); }, nullptr},
      {"symbolic link to a folder outside", Result::writeFailed,
       [](const fs::path& d, const fs::path& o) { fs::create_directory_symlink(o, d / "sub"); }, nullptr},
      {"folder swapped for a link", Result::writeFailed, nullptr, "sub"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveTree(base);
    const fs::path dest = base / "dest", outside = base / "outside";
    fs::create_directories(dest);
    fs::create_directories(outside);
    std::ofstream(outside / "secret.txt") << "secret\n";
    if (c.plant) c.plant(dest, outside);
    // At the first report of something inside it: the folder exists and was checked by then.
    bool swapped = false;
    auto swap = [&](vx7z::CreatedKind, const std::string& path) {
      if (!c.swapFolder || swapped || U8(path).parent_path() != dest / c.swapFolder) return;
      swapped = true;
      fs::rename(dest / c.swapFolder, base / "aside");
      fs::create_directory_symlink(outside, dest / c.swapFolder);
    };
    vx7z::Status st = Extract(Fixture("good-links-target.7z"), dest.u8string(), {}, swap);
    EXPECT_EQ(st.result(), c.expected) << st.Describe();
    if (!st.ok()) {
      EXPECT_NE(st.path().find("sub"), std::string::npos) << st.path();
    }
    EXPECT_EQ(swapped, c.swapFolder != nullptr);
    // Outside: exactly what was there.
    EXPECT_EQ(Snapshot(outside).size(), 1u);
    EXPECT_EQ(ReadFile(outside / "secret.txt"), "secret\n");
    if (st.ok()) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dest / "top.txt")));
      EXPECT_EQ(ReadFile(dest / "top.txt"), "top from the archive\n");
      ExpectSameTree(U8(Fixture("ref/good-links-target")), dest, false);
    }
  }
  RemoveTree(base);
}

// With the address space cut at every margin from nothing to plenty, every allocation and
// thread start that fails on any thread becomes a result: the extraction ends with ok, the
// memory code or the internal code, and never crashes or hangs. Each run is a fresh process
// (vx7z_memory_child, beside this program), so that no memory freed earlier hides the cut.
TEST(Robustness, ExhaustedAddressSpaceGivesACode) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve more address space than this test allows";
#endif
  const std::string child = (fs::read_symlink("/proc/self/exe").parent_path() / "vx7z_memory_child").string();
  ASSERT_TRUE(fs::exists(child)) << child;
  struct Case {
    const char* archive;
    const char* parallelMinUnpack;  // "0" splits every LZMA2 stream that has segments over threads
  };
  const Case archives[] = {{"good-mx5.7z", "8388608"}, {"good-lzma2-blocks.7z", "0"}, {"good-bcj2-lzma.7z", "8388608"}};
  std::map<Result, int> seen;
  const std::string dest = gScratch + "/robust";
  for (const auto& a : archives) {
    for (int marginMiB : {0, 1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128, 192, 256}) {
      SCOPED_TRACE(std::string(a.archive) + " with " + std::to_string(marginMiB) + " MiB to spare");
      RemoveTree(U8(dest));
      const std::string archive = Fixture(a.archive), margin = std::to_string(marginMiB);
      std::fflush(nullptr);
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        execl(child.c_str(), child.c_str(), archive.c_str(), dest.c_str(), margin.c_str(), a.parallelMinUnpack, nullptr);
        _exit(127);
      }
      int status = 0;
      auto start = std::chrono::steady_clock::now();
      while (waitpid(pid, &status, WNOHANG) == 0) {
        if (MsSince(start) > 60000) {
          kill(pid, SIGKILL);
          waitpid(pid, &status, 0);
          ADD_FAILURE() << "no result within a minute";
          break;
        }
        usleep(2000);
      }
      ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
      ASSERT_LT(WEXITSTATUS(status), 100) << "the helper could not run";
      const Result r = Result(WEXITSTATUS(status));
      EXPECT_TRUE(r == Result::ok || r == Result::memoryLimit || r == Result::internal) << vx7z::ResultName(r);
      ++seen[r];
    }
  }
  RemoveTree(U8(dest));
  std::printf("[ memory   ] results:");
  for (const auto& [r, n] : seen) std::printf(" %s %d", vx7z::ResultName(r), n);
  std::printf("\n");
  EXPECT_TRUE(seen.count(Result::ok) && seen.count(Result::memoryLimit)) << "the margins did not reach both ends";
}

// A volume that fills up, and a folder nothing may be created in (root included): their own
// codes and paths, and only whole files left behind.
TEST(SmallVolume, FullDiskAndLockedFolderGiveTheirCodes) {
  const char* volume = std::getenv("VX7Z_SMALL_VOLUME");
  if (!volume) GTEST_SKIP() << "no small volume here (run through with-small-volume.sh where mounting is allowed)";
  struct Case {
    const char* folder;
    Result expected;
    int error;
  };
  const Case cases[] = {{"full", Result::diskFull, ENOSPC}, {"locked", Result::accessDenied, EPERM}};
  const auto files = FilesOf(Fixture("good-mx0.7z"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const fs::path folder = fs::path(volume) / c.folder;
    if (!fs::exists(folder)) {
      std::printf("[ skipped  ] %s: this volume cannot lock a folder\n", c.folder);
      continue;
    }
    const fs::path dest = folder / "dest";
    vx7z::Status st = Extract(Fixture("good-mx0.7z"), dest.u8string());
    EXPECT_EQ(st.result(), c.expected) << st.Describe();
    EXPECT_EQ(st.systemError(), uint32_t(c.error)) << st.Describe();
    EXPECT_EQ(st.path().compare(0, dest.u8string().size(), dest.u8string()), 0) << st.path();
    size_t whole = 0;
    ExpectOnlyWholeFiles(dest, files, whole);
    RemoveTree(dest);
  }
}

#endif  // !_WIN32

}  // namespace
