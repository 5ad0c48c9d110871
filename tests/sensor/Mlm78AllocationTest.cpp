// Update runs once a second for as long as the monitor runs, so it must not
// allocate. This binary counts every operator new.

#include "../driver/lm78/TempFolder.h"
#include "ReportDevice.h"
#include "ReportText.h"

#include <Mlm78.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> sAllocations{0};
}

// Every replaceable form that a plain new or delete can reach, so that all of
// them pair with malloc and free.
void* operator new(size_t size) {
    sAllocations++;
    if (void* memory = malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    sAllocations++;
    return malloc(size == 0 ? 1 : size);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* memory) noexcept {
    free(memory);
}
void operator delete[](void* memory) noexcept {
    free(memory);
}
void operator delete(void* memory, size_t) noexcept {
    free(memory);
}
void operator delete[](void* memory, size_t) noexcept {
    free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    free(memory);
}

namespace {

TEST(Mlm78Allocation, UpdateAllocatesNothing) {
    struct Case {
        const char* name;
        std::string report;
    };
    const Case cases[] = {
        {"a typical report", TypicalReport()},
        {"a malformed report", "x:y:z:" + std::string(300, ':')},
        {"an empty report", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportDevice device(c.report);
        Mlm78 reader;
        ASSERT_EQ(reader.InitCheck(), B_OK);
        long before = sAllocations;
        for (int i = 0; i < 10; i++)
            reader.Update();
        EXPECT_EQ(sAllocations - before, 0);
    }
}

// The same through the LM78 driver, whose sources serve the monitor's reads.
TEST(Mlm78Allocation, UpdateThroughTheDriverAllocatesNothing) {
    TempFolder folder;
    setenv("XDG_RUNTIME_DIR", folder.MakeFolder("runtime", 0700).c_str(), 1);
    const std::string report = folder.Write("report", TypicalReport());
    const std::string sources[] = {"file:" + report, "simulated"};
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        setenv("LM78_SOURCE", source.c_str(), 1);
        Mlm78 reader;
        ASSERT_EQ(reader.InitCheck(), B_OK);
        reader.Update();
        const std::string replacement = folder.Write("new", TypicalReport());
        long before = sAllocations;
        for (int i = 0; i < 10; i++) {
            // A report renamed over the old one is opened anew.
            if (i == 5)
                rename(replacement.c_str(), report.c_str());
            reader.Update();
        }
        EXPECT_EQ(sAllocations - before, 0);
    }
    unsetenv("LM78_SOURCE");
    unsetenv("XDG_RUNTIME_DIR");
}

} // namespace
