#include "Extractor.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "FolderDecoder.h"
#include "FolderLane.h"
#include "MemoryBudget.h"
#include "PathClean.h"

namespace vx7z {
namespace {

// Bookkeeping per entry, charged to the memory budget: its cleaned path and flags, and for a
// file that is written the two name sets it joins (a node, the name again, a bucket each).
constexpr uint64_t kEntryCost = sizeof(std::string) + sizeof(size_t) + 1;
constexpr uint64_t kNameSetNodeCost = sizeof(std::string) + 4 * sizeof(void*) + kHeapBlockOverhead;
// Entries created between two questions to the stop signal.
constexpr size_t kEntriesPerStopCheck = 256;

// Names that may be one file on the destination: Windows ignores case, so letters are folded,
// and every byte of a non-ASCII character is made alike (a false match only costs a lane).
std::string CollisionKey(const std::string& path) {
  std::string key = path;
  for (char& c : key) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x80) c = char(0x80);
    else if (u >= 'A' && u <= 'Z') c = char(u - 'A' + 'a');
  }
  return key;
}

// What ends an extraction: a real failure wins over the "cancelled" of lanes that were only
// told to stop because of it.
Status FirstFailure(const Status& a, const Status& b) {
  if (!a.ok() && a.result() != Result::cancelled) return a;
  if (!b.ok() && b.result() != Result::cancelled) return b;
  return a.ok() ? b : a;
}

void Summarize(const CArchiveDb& db, CArchiveSummary& summary) {
  summary = CArchiveSummary();
  summary.known = true;
  summary.totalUnpacked = TotalUnpackedSize(db);
  for (const CFileItem& f : db.files) {
    summary.fileCount += f.hasStream;
    summary.folderCount += f.isDir;
  }
}

class CExtraction {
 public:
  CExtraction(IInFile& archive, IFileSystem* fs, const CExtractOptions& options)
      : archive_(archive), fs_(fs), options_(options), stop_(options.isCancelled), budget_(options.limits.memoryLimit) {}
  Status Run(CArchiveSummary* summary);

 private:
  Status PlanFolders();
  Status ChooseEntries();
  Status CheckDecoderMemory() const;
  Status WriteEntriesWithoutData();
  unsigned LaneCount(uint64_t decoderMemory) const;
  Status DecodeFolders();
  Status RunLane(const CLaneContext& context, bool fromBack);
  Status Stopped() const { return stop_.Cancelled() ? Status::Cancelled() : Status::Ok(); }

  IInFile& archive_;
  IFileSystem* fs_;
  const CExtractOptions& options_;
  CStopSignal stop_;
  CMemoryBudget budget_;
  CArchiveDb db_;
  std::unique_ptr<CProgress> progress_;
  std::vector<CFolderWork> work_;   // folders with files, in archive order
  std::vector<std::string> paths_;  // cleaned name of each entry
  std::vector<bool> write_;         // whether each entry is acted on
  std::vector<bool> drainFirst_;    // a file that may be one with an earlier file
  std::vector<size_t> dirs_;        // entries whose folder times and attributes are set at the end
  std::mutex claim_;
  size_t front_ = 0, back_ = 0;     // folders [front_, back_) are still to be taken
};

// Files with data take the folders' substreams in order; folders without any are skipped.
Status CExtraction::PlanFolders() {
  size_t next = 0;
  uint64_t withData = 0;
  for (const CFileItem& f : db_.files) withData += f.hasStream;
  VX7Z_TRY(budget_.Charge(withData * sizeof(size_t) + db_.folders.size() * (sizeof(CFolderWork) + kHeapBlockOverhead),
                          "the list of files per folder"));
  for (size_t i = 0; i < db_.files.size(); ++i) {
    if (!db_.files[i].hasStream) continue;
    while (work_.empty() || work_.back().files.size() >= db_.folders[work_.back().folder].numSubstreams) {
      while (next < db_.folders.size() && db_.folders[next].numSubstreams == 0) ++next;
      if (next >= db_.folders.size()) return Status::Corrupt("more files with data than folders hold");
      work_.emplace_back();
      work_.back().folder = next++;
    }
    work_.back().files.push_back(i);
  }
  return Status::Ok();
}

// Cleans every name and decides what is written: of files with one name only the last.
Status CExtraction::ChooseEntries() {
  const size_t n = db_.files.size();
  VX7Z_TRY(budget_.Charge(n * kEntryCost, "the archive's entries"));
  paths_.resize(n);
  write_.assign(n, false);
  drainFirst_.assign(n, false);
  for (size_t i = 0; i < n; ++i) {
    const CFileItem& item = db_.files[i];
    paths_[i] = CleanEntryName(item.name);
    VX7Z_TRY(budget_.Charge(StringHeapCost(paths_[i].size()), "the archive's entry names"));
    // Anti-items would delete; links would point anywhere: neither is acted on.
    write_[i] = fs_ && !paths_[i].empty() && !item.isAnti && !IsSymlinkEntry(item) && !(item.hasStream && item.isDir);
    if (write_[i] && item.isDir) {
      VX7Z_TRY(budget_.Charge(sizeof(size_t), "the archive's folders"));
      dirs_.push_back(i);
    }
  }
  // Of files with one name the last is written; the others are still decoded and checked.
  std::unordered_set<std::string> later, alike;
  for (size_t i = n; i-- > 0;) {
    if (!write_[i] || db_.files[i].isDir) continue;
    VX7Z_TRY(budget_.Charge(2 * (kNameSetNodeCost + StringHeapCost(paths_[i].size())), "the archive's file names"));
    if (!later.insert(paths_[i]).second) write_[i] = false;
  }
  // Names that differ only in ways Windows may ignore can still be one file: such a file waits
  // until what was queued before it is written.
  for (size_t i = 0; i < n; ++i) {
    if (!write_[i] || db_.files[i].isDir) continue;
    if (!alike.insert(CollisionKey(paths_[i])).second) drainFirst_[i] = true;
  }
  return Status::Ok();
}

// A folder whose decoders the budget cannot hold is refused before anything is written.
Status CExtraction::CheckDecoderMemory() const {
  for (const CFolderWork& w : work_) {
    const CFolder& f = db_.folders[w.folder];
    if (CFolderDecoder::SequentialMemory(f, options_.helperThreads) > budget_.Left())
      return Status::MemoryLimit("folder " + std::to_string(w.folder) + " needs more memory than the budget allows");
  }
  return Status::Ok();
}

Status CExtraction::WriteEntriesWithoutData() {
  if (!fs_) return Status::Ok();
  VX7Z_TRY(fs_->CreateDirectories(std::string()));
  size_t done = 0;
  for (size_t i = 0; i < db_.files.size(); ++i) {
    const CFileItem& item = db_.files[i];
    if (item.hasStream || !write_[i]) continue;
    if (++done % kEntriesPerStopCheck == 0 && stop_.Requested()) return Status::Cancelled();
    const std::string& path = paths_[i];
    if (item.isDir) {
      VX7Z_TRY(fs_->CreateDirectories(path));
    } else {
      VX7Z_TRY(fs_->CreateDirectories(ParentOfCleanPath(path)));
      std::unique_ptr<IOutFile> out;
      VX7Z_TRY(fs_->CreateOutFile(path, out));
      VX7Z_TRY(out->Finish(MetaOf(item)));
    }
  }
  return Status::Ok();
}

// A second lane decodes folders from the back while the first works from the front, when
// there are cores for it, no two files written may be one file (their order would be lost),
// and every folder fits in half the decoders' memory.
unsigned CExtraction::LaneCount(uint64_t decoderMemory) const {
  if (!options_.helperThreads || work_.size() < 2) return 1;
  unsigned lanes = options_.folderLanes ? options_.folderLanes : std::thread::hardware_concurrency();
  if (lanes < 2) return 1;
  const uint64_t share = decoderMemory / 2;
  for (bool wait : drainFirst_)
    if (wait) return 1;
  for (const CFolderWork& w : work_)
    if (CFolderDecoder::SequentialMemory(db_.folders[w.folder], true) > share) return 1;
  return 2;
}

Status CExtraction::RunLane(const CLaneContext& context, bool fromBack) {
  Status st, written;
  try {
    CFolderLane lane(context);
    st = lane.Start();
    while (st.ok()) {
      size_t k;
      {
        std::lock_guard<std::mutex> lock(claim_);
        if (front_ >= back_) break;
        k = fromBack ? --back_ : front_++;
      }
      if (stop_.Requested()) {
        st = Status::Cancelled();
        break;
      }
      st = lane.Decode(work_[k]);
      if (lane.WriterFailed()) break;
    }
    written = lane.Finish();
  } catch (const std::bad_alloc&) {
    st = Status::MemoryLimit("out of memory while decoding");
  } catch (...) {
    st = Status::Internal("unexpected failure while decoding");
  }
  // A failed write explains what followed it.
  Status result = written.ok() ? st : written;
  if (!result.ok()) stop_.Stop();
  return result;
}

Status CExtraction::DecodeFolders() {
  const uint64_t decoderMemory = budget_.Left();
  const unsigned lanes = LaneCount(decoderMemory);
  CLaneContext context{archive_, fs_, db_, paths_, write_, drainFirst_, options_.limits, options_.helperThreads, *progress_, stop_};
  context.limits.memoryLimit = decoderMemory / lanes;
  front_ = 0;
  back_ = work_.size();
  if (lanes == 1) return RunLane(context, false);
  Status helper;
  std::thread second;
  try {
    second = std::thread([&] { helper = RunLane(context, true); });
  } catch (const std::system_error&) {
    return Status::Internal("cannot start the second decoding lane");
  }
  Status first = RunLane(context, false);
  second.join();
  return FirstFailure(first, helper);
}

Status CExtraction::Run(CArchiveSummary* summary) {
  VX7Z_TRY(ReadArchive(archive_, options_.limits, db_, &stop_));
  if (summary) Summarize(db_, *summary);
  VX7Z_TRY(budget_.Charge(db_.memoryCost, "the archive's headers"));
  VX7Z_TRY(PlanFolders());
  VX7Z_TRY(ChooseEntries());
  VX7Z_TRY(CheckDecoderMemory());
  VX7Z_TRY(Stopped());
  progress_.reset(new CProgress(options_.onProgress, TotalUnpackedSize(db_)));
  VX7Z_TRY(WriteEntriesWithoutData());
  Status st = DecodeFolders();
  // Lanes told to stop say "cancelled"; it was the caller's request only if the caller asked.
  if (st.result() == Result::cancelled && !stop_.Cancelled()) st = Status::Internal("the extraction stopped without a cause");
  VX7Z_TRY(st);
  // Inner folders first ("a/b" sorts before "a"), so a read-only parent is set last.
  std::sort(dirs_.begin(), dirs_.end(), [&](size_t a, size_t b) { return paths_[a] > paths_[b]; });
  for (size_t d : dirs_) VX7Z_TRY(fs_->SetDirectoryMeta(paths_[d], MetaOf(db_.files[d])));
  progress_->Finish();
  return Status::Ok();
}

}  // namespace

uint64_t TotalUnpackedSize(const CArchiveDb& db) {
  uint64_t total = 0;
  for (const CFileItem& f : db.files)
    if (f.hasStream) total += f.size;
  return total;
}

Status ExtractArchive(IInFile& archive, IFileSystem* fs, const CExtractOptions& options, CArchiveSummary* summary) {
  try {
    CExtraction extraction(archive, fs, options);
    return extraction.Run(summary);
  } catch (const std::bad_alloc&) {
    return Status::MemoryLimit("out of memory");
  } catch (...) {
    return Status::Internal("unexpected failure");
  }
}

Status QueryArchive(IInFile& archive, const CReadLimits& limits, CArchiveSummary& summary) {
  try {
    CArchiveDb db;
    VX7Z_TRY(ReadArchive(archive, limits, db));
    Summarize(db, summary);
    for (const CFolder& f : db.folders) VX7Z_TRY(CFolderDecoder::CheckMethods(f));
    return Status::Ok();
  } catch (const std::bad_alloc&) {
    return Status::MemoryLimit("out of memory");
  } catch (...) {
    return Status::Internal("unexpected failure");
  }
}

}  // namespace vx7z
