#ifndef _PRINTABLE_TEXT_H
#define _PRINTABLE_TEXT_H

#include <string>
#include <string_view>

// The text with every byte that is not printable written as "\xHH", for a
// message or a listing that quotes what came from outside: a sysfs name or
// label, a report file, a remote host's reply, an environment variable. Kept
// as they are: printable ASCII and well-formed UTF-8 of printable characters.
// Escaped: control bytes (C0, DEL and the C1 controls U+0080 to U+009F, which
// a terminal may take as the start of an escape sequence), NUL, and every byte
// of a malformed sequence. A backslash is kept, so "\x1b" in the output is
// either the escape of one byte or those four characters in the input; either
// way nothing reaches a terminal that it would act on.
std::string printable_text(std::string_view text);

#endif // _PRINTABLE_TEXT_H
