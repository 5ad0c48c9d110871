/*
 * Compares, remembers and prints under one lock, so threads giving the same text together print it
 * once; A, B, A prints three lines.
 */
#include "SayOnce.h"

#include <cerrno>
#include <cstdio>
#include <mutex>

namespace BPrivate::Lm78 {

void SayOnce(const std::string& text) {
    static std::mutex lock;
    static std::string lastSaid;
    std::lock_guard<std::mutex> guard(lock);
    if (lastSaid == text)
        return;
    lastSaid = text;
    fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
}

} // namespace BPrivate::Lm78
