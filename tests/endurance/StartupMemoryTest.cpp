// Giving back start-up's memory loses nothing: pages that only hold their
// file's bytes leave the resident set and read the same afterwards, while
// pages the process wrote into (a relocated table made read-only afterwards,
// a writable copy) keep what was written.
#include "kernel/StartupMemory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The resident kilobytes of the mapping that starts at address.
long ResidentKb(const void* address) {
    FILE* smaps = fopen("/proc/self/smaps", "re");
    if (smaps == nullptr)
        return -1;
    char line[512];
    bool inside = false;
    long kb = -1;
    while (fgets(line, sizeof(line), smaps) != nullptr) {
        unsigned long start, end;
        if (sscanf(line, "%lx-%lx ", &start, &end) == 2)
            inside = start == reinterpret_cast<unsigned long>(address);
        else if (inside && sscanf(line, "Rss: %ld kB", &kb) == 1)
            break;
    }
    fclose(smaps);
    return kb;
}

TEST(StartupMemoryTest, FilePagesLeaveTheResidentSetAndWrittenPagesKeepTheirBytes) {
    constexpr size_t kSize = 16 * 4096;
    char path[] = "/tmp/startup-memory-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::string bytes(kSize, '\0');
    for (size_t i = 0; i < kSize; i++)
        bytes[i] = char('a' + i % 26);
    ASSERT_EQ(write(fd, bytes.data(), kSize), ssize_t(kSize));

    // Read only, never written: its pages are the file's.
    auto* clean = static_cast<char*>(mmap(nullptr, kSize, PROT_READ, MAP_PRIVATE, fd, 0));
    // Written while writable, then made read only, as the loader does with
    // the tables it relocates.
    auto* relocated =
        static_cast<char*>(mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0));
    // Still writable, with a written page.
    auto* writable =
        static_cast<char*>(mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0));
    close(fd);
    unlink(path);
    ASSERT_NE(clean, MAP_FAILED);
    ASSERT_NE(relocated, MAP_FAILED);
    ASSERT_NE(writable, MAP_FAILED);
    long sum = 0;
    for (size_t i = 0; i < kSize; i += 4096)
        sum += clean[i] + relocated[i];
    relocated[5] = '#';
    ASSERT_EQ(mprotect(relocated, kSize, PROT_READ), 0);
    writable[7] = '$';
    ASSERT_GT(ResidentKb(clean), 0) << sum;

    BPrivate::ReleaseStartupMemory();

    EXPECT_EQ(ResidentKb(clean), 0) << "the clean file pages stayed resident";
    EXPECT_EQ(std::string(clean, kSize), bytes) << "the file's bytes read back differently";
    EXPECT_EQ(relocated[5], '#') << "a written page of a read-only mapping lost its bytes";
    EXPECT_EQ(writable[7], '$') << "a written page of a writable mapping lost its bytes";
    EXPECT_EQ(std::string(relocated + 6, kSize - 6), bytes.substr(6));

    munmap(clean, kSize);
    munmap(relocated, kSize);
    munmap(writable, kSize);
}

} // namespace
