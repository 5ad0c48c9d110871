#ifndef PROC_STAT_CHECK_H
#define PROC_STAT_CHECK_H

#include <cstddef>
#include <cstdint>
#include <string>

// Runs one input through the /proc/stat parser and the processor range list
// parser, and says what is unsound about the outcome, or "" when nothing is.
// The first byte chooses what is read: below 32 the rest is a range list,
// else the first byte chooses the size of the buffer the text is read into
// piece by piece (4 bytes and up), the second the number of processors
// present, and the rest is the text.
std::string CheckProcStat(const uint8_t* data, size_t size);

#endif // PROC_STAT_CHECK_H
