/*
 * Turns a stored entry name into a relative path by stripping drive prefixes, leading separators
 * and parent steps, then splitting on either separator. Empty, "." and ".." components are
 * dropped, characters Windows rejects become '_', and Windows device names get a leading '_'. It
 * also derives the name for an entry stored without one.
 */
#include "PathClean.h"

#include <cctype>
#include <vector>

namespace vx7z {
namespace {

// Drive prefixes, leading separators and parent-folder steps, until none is left.
void StripPrefixes(std::string& s) {
  // Each step is four characters long, hence the erase of at + 4. Everything up to and including
  // the step goes, so "a/../b" becomes "b".
  static const char* const kParentSteps[] = {"\\..\\", "\\../", "/../", "/..\\"};
  // Erasing can expose a new prefix, so the checks repeat: "x/../C:/y" gives "C:/y", then "/y",
  // then "y".
  for (;;) {
    // Any first character before a colon counts as a drive: "a:b" becomes "b".
    if (s.size() >= 2 && s[1] == ':') {
      s.erase(0, 2);
      continue;
    }
    if (!s.empty() && (s[0] == '\\' || s[0] == '/')) {
      s.erase(0, 1);
      continue;
    }
    bool changed = false;
    for (const char* step : kParentSteps) {
      size_t at = s.find(step);
      if (at != std::string::npos) {
        s.erase(0, at + 4);
        changed = true;
        break;
      }
    }
    if (!changed) return;
  }
}

// Only the part before the first dot counts: "nul.txt" is a device name, and so is "COM1 .log"
// once its trailing space is gone.
bool IsDeviceName(const std::string& component) {
  // The part before the first dot, without trailing spaces, decides.
  std::string base = component.substr(0, component.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$")
    return true;
  if (base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '0' &&
      base[3] <= '9')
    return true;
  // COM and LPT with superscript digits 1-3 (U+00B9, U+00B2, U+00B3 in UTF-8).
  if (base.size() == 5 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
      static_cast<unsigned char>(base[3]) == 0xC2) {
    unsigned char d = static_cast<unsigned char>(base[4]);
    return d == 0xB9 || d == 0xB2 || d == 0xB3;
  }
  return false;
}

// Replacing ':' also keeps a name from naming an alternate data stream.
std::string SafeComponent(std::string c) {
  for (char& ch : c) {
    unsigned char u = static_cast<unsigned char>(ch);
    if (u < 0x20 || ch == '<' || ch == '>' || ch == ':' || ch == '"' || ch == '|' || ch == '?' || ch == '*')
      ch = '_';
  }
  // Windows drops trailing dots and spaces, which would merge names or reach a device.
  while (!c.empty() && (c.back() == '.' || c.back() == ' ')) c.back() = '_';
  // This check runs after the trailing dots are replaced, so "nul." turns into "nul_" and is not
  // prefixed.
  if (IsDeviceName(c)) c.insert(0, "_");
  return c;
}

}  // namespace

std::string CleanEntryName(const std::string& utf8Name) {
  std::string s = utf8Name;
  StripPrefixes(s);
  std::string out;
  size_t start = 0;
  // The test is <= so that the piece after the last separator is read too; an empty name yields
  // one empty piece and gives "".
  while (start <= s.size()) {
    size_t end = s.find_first_of("/\\", start);
    if (end == std::string::npos) end = s.size();
    std::string part = s.substr(start, end - start);
    start = end + 1;
    // Dropping ".." here covers the cases StripPrefixes leaves alone, such as a leading "../x"
    // (giving "x") or a trailing "a/.." (giving "a").
    if (part.empty() || part == "." || part == "..") continue;
    if (!out.empty()) out += '/';
    out += SafeComponent(part);
  }
  return out;
}

std::string NameForNamelessEntry(const std::string& archiveFileName) {
  // The last dot counts, so "a.tar.7z" gives "a.tar".
  const size_t dot = archiveFileName.rfind('.');
  if (dot == std::string::npos || dot == 0) return archiveFileName + "~";
  return archiveFileName.substr(0, dot);
}

}  // namespace vx7z
