// vx7z: command-line front end of the extraction library.
//   vx7z x ARCHIVE DEST   extract     vx7z t ARCHIVE   test     vx7z l ARCHIVE   list
//   -mN before the command sets the memory budget to N MiB (the default suits this build).
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

#include "../src/ArchiveReader.h"
#include "../src/Extractor.h"
#include "../src/platform/PlatformIo.h"

namespace {

// Prints the status's description to standard error and returns 2, so a failed archive or
// destination gives a different exit code from a usage error, which gives 1.
int Fail(const vx7z::Status& st) {
  std::fprintf(stderr, "vx7z: %s\n", st.Describe().c_str());
  return 2;
}

int Usage() {
  std::fprintf(stderr, "usage: vx7z [-mMiB] x ARCHIVE DEST | vx7z [-mMiB] t ARCHIVE | vx7z l ARCHIVE\n");
  return 1;
}

// Parses the headers only, with the same limits an extraction would use. It prints one line per
// folder (its coders' method names, unpacked size and file count), then one line per entry with a
// five-letter flag field.
int List(vx7z::IInFile& file, const vx7z::CReadLimits& limits) {
  vx7z::CArchiveDb db;
  vx7z::Status st = vx7z::ReadArchive(file, limits, db);
  if (!st.ok()) return Fail(st);
  // archiveStart is nonzero only when the archive follows an executable in the same file.
  if (db.archiveStart) std::printf("archive after an executable, at byte %" PRIu64 "\n", db.archiveStart);
  for (size_t i = 0; i < db.folders.size(); ++i) {
    std::string methods;
    for (const auto& c : db.folders[i].coders) methods += (methods.empty() ? "" : " ") + vx7z::MethodName(c.methodId);
    std::printf("folder %zu: %s, %" PRIu64 " bytes, %" PRIu64 " files\n", i, methods.c_str(),
                db.folders[i].UnpackSize(), db.folders[i].numSubstreams);
  }
  for (const auto& f : db.files) {
    // The letters are D for a folder, R for read-only, H for hidden, L for a symlink and A for an
    // anti entry; a "-" is left where the flag is unset.
    char attr[6] = "-----";
    if (f.isDir) attr[0] = 'D';
    if (f.attribDefined && (f.attrib & vx7z::kAttrReadOnly)) attr[1] = 'R';
    if (f.attribDefined && (f.attrib & vx7z::kAttrHidden)) attr[2] = 'H';
    if (vx7z::IsSymlinkEntry(f)) attr[3] = 'L';
    if (f.isAnti) attr[4] = 'A';
    std::printf("%s %12" PRIu64 "  %s\n", attr, f.size, f.name.c_str());
  }
  return 0;
}

int Run(std::vector<std::string> args) {
  vx7z::CExtractOptions options;
  // The memory option is read only at args[1], right after the program name. It is then erased, so
  // the command sits at args[1] with or without it.
  if (args.size() > 1 && args[1].compare(0, 2, "-m") == 0) {
    char* end = nullptr;
    unsigned long long mib = std::strtoull(args[1].c_str() + 2, &end, 10);
    // Refuses an empty number, trailing characters and zero, so "-m", "-m512x" and "-m0" all give
    // usage. "-m512" sets 512 << 20 = 536870912 bytes.
    if (!end || *end || mib == 0) return Usage();
    options.limits.memoryLimit = uint64_t(mib) << 20;
    args.erase(args.begin() + 1);
  }
  if (args.size() < 3) return Usage();
  const std::string& cmd = args[1];
  // Counts include the program name: x needs four arguments (program, x, archive, destination),
  // while t and l need exactly three.
  if (!((cmd == "x" && args.size() == 4) || ((cmd == "t" || cmd == "l") && args.size() == 3))) return Usage();
  std::unique_ptr<vx7z::IInFile> file;
  vx7z::Status st = vx7z::OpenArchiveFile(args[2], file);
  if (!st.ok()) return Fail(st);
  // Listing stops here, before any destination is opened.
  if (cmd == "l") return List(*file, options.limits);
  std::unique_ptr<vx7z::IFileSystem> fs;
  if (cmd == "x") {
    st = vx7z::OpenDestination(args[3], fs);
    if (!st.ok()) return Fail(st);
  }
  // For t, fs was never opened, so the extractor is handed a null destination pointer.
  st = vx7z::ExtractArchive(*file, fs.get(), options);
  if (!st.ok()) return Fail(st);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
#ifdef _WIN32
  // The narrow arguments are in the ANSI code page; take the wide ones and use UTF-8 inside.
  (void)argv;
  int n = 0;
  LPWSTR* wargv = CommandLineToArgvW(GetCommandLineW(), &n);
  for (int i = 0; wargv && i < n; ++i) {
    // The first call only measures, and len includes the terminator. The string therefore holds
    // len - 1 characters, and an empty argument (len 1) skips the second call.
    int len = WideCharToMultiByte(CP_UTF8, 0, wargv[i], -1, nullptr, 0, nullptr, nullptr);
    std::string s(len > 0 ? size_t(len - 1) : 0, '\0');
    if (len > 1) WideCharToMultiByte(CP_UTF8, 0, wargv[i], -1, &s[0], len, nullptr, nullptr);
    args.push_back(s);
  }
  LocalFree(wargv);
  (void)argc;
#else
  // argv[0] is kept here as on Windows, so the command is at args[1] on both branches.
  for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
#endif
  return Run(args);
}
