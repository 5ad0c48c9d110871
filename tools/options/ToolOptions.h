#ifndef _TOOL_OPTIONS_H
#define _TOOL_OPTIONS_H

#include <SorvaneVersion.h>

#include <cstdio>
#include <cstring>
#include <optional>

// The options every tool takes as its only argument: --help prints the usage
// on standard output, --version the tool's name and the program's version.
// Their exit status when the arguments are one of them, else nothing.
inline std::optional<int> AnswerToolOption(int argc, char** argv, const char* name,
                                           const char* usage) {
    if (argc != 2)
        return std::nullopt;
    if (strcmp(argv[1], "--help") == 0)
        fputs(usage, stdout);
    else if (strcmp(argv[1], "--version") == 0)
        printf("%s %s\n", name, SORVANE_VERSION);
    else
        return std::nullopt;
    return fflush(stdout) == 0 ? 0 : 1;
}

#endif // _TOOL_OPTIONS_H
