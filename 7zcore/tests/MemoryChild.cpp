// Helper of the robustness test: extracts an archive once the address space is cut to what
// this fresh process maps now plus a margin, and exits with the number of the result.
//   vx7z_memory_child ARCHIVE DEST MARGIN_MIB PARALLEL_MIN_UNPACK
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "Extractor.h"
#include "platform/PlatformIo.h"

int main(int argc, char** argv) {
  if (argc != 5) return 100;
  size_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  const rlim_t limit = pages * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(std::strtoull(argv[3], nullptr, 10)) << 20);
  const struct rlimit rl = {limit, limit};
  if (setrlimit(RLIMIT_AS, &rl) != 0) return 101;
  vx7z::CExtractOptions options;
  options.limits.parallelMinUnpack = std::strtoull(argv[4], nullptr, 10);
  std::unique_ptr<vx7z::IInFile> file;
  std::unique_ptr<vx7z::IFileSystem> fs;
  vx7z::Status st = vx7z::OpenArchiveFile(argv[1], file);
  if (st.ok()) st = vx7z::OpenDestination(argv[2], fs);
  if (st.ok()) st = vx7z::ExtractArchive(*file, fs.get(), options);
  return int(st.result());
}
