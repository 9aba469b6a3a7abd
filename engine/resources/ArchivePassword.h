// The password of the skin archive in the bytes its ZIP encryption was keyed with.
#pragma once

namespace Lomar {

// The password text in the active ANSI code page (UTF-8 where there is none); the result is
// malloc'ed and NUL-terminated, or null when out of memory. A null password is the empty text.
char* password_to_ansi(const wchar_t* password);

} // namespace Lomar
