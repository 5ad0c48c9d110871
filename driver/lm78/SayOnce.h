#ifndef LM78_SAY_ONCE_H
#define LM78_SAY_ONCE_H

#include <string>

namespace BPrivate::Lm78 {

// Writes "PROGRAM: text" and a new line on standard error, unless it is the
// line written last. The device is asked for its paths before every open, and
// a replicant host opens it for each replicant, so the same cause would
// otherwise be said again and again; each is said once.
void SayOnce(const std::string& text);

} // namespace BPrivate::Lm78

#endif // LM78_SAY_ONCE_H
