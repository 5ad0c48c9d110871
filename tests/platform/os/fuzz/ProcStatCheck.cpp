#include "ProcStatCheck.h"

#include "kernel/ProcStat.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using BPrivate::kMissingTime;

struct Text {
    const char* bytes;
    size_t size;
};

ssize_t ReadText(void* cookie, char* buffer, size_t size, off_t offset) {
    const auto* text = static_cast<const Text*>(cookie);
    if (size_t(offset) >= text->size)
        return 0;
    const size_t count = std::min(size, text->size - size_t(offset));
    std::memcpy(buffer, text->bytes + offset, count);
    return ssize_t(count);
}

std::string CheckRange(const char* text, size_t size) {
    const int32 count = BPrivate::ParseCpuRangeCount(text, size);
    if (count < 0 || count > B_MAX_CPU_COUNT)
        return "a range list gave " + std::to_string(count) + " processors";
    if (BPrivate::ParseCpuRangeCount(text, size) != count)
        return "a range list read twice gave two counts";
    return std::string();
}

// Each time is a count of microseconds or missing; the count is within the
// record and at least the processors present.
std::string CheckRecord(const system_info& info, int32 present, const char* what) {
    if (info.cpu_count < std::min(present, int32(B_MAX_CPU_COUNT)) ||
        info.cpu_count > B_MAX_CPU_COUNT)
        return std::string(what) + " gave " + std::to_string(info.cpu_count) + " processors";
    for (int32 i = 0; i < info.cpu_count; i++) {
        if (info.cpu_infos[i].active_time < 0 && info.cpu_infos[i].active_time != kMissingTime)
            return std::string(what) + " gave a negative time";
    }
    return std::string();
}

// Whether two lines of the text name the same processor, as the kernel's
// never do; a later line then stands for it, unless it is too long to read.
bool NamesAProcessorTwice(const char* text, size_t size) {
    std::vector<bool> seen(B_MAX_CPU_COUNT);
    for (size_t at = 0; at < size;) {
        size_t digits = at + 3;
        if (size - at > 3 && std::memcmp(text + at, "cpu", 3) == 0) {
            uint64_t index = 0;
            for (; digits < size && text[digits] >= '0' && text[digits] <= '9' && index < 100000;
                 digits++)
                index = index * 10 + uint64_t(text[digits] - '0');
            if (digits > at + 3 && index < B_MAX_CPU_COUNT) {
                if (seen[index])
                    return true;
                seen[index] = true;
            }
        }
        const void* newline = std::memchr(text + at, '\n', size - at);
        if (newline == nullptr)
            break;
        at = size_t(static_cast<const char*>(newline) - text) + 1;
    }
    return false;
}

} // namespace

std::string CheckProcStat(const uint8_t* data, size_t size) {
    if (size == 0)
        return std::string();
    const char* bytes = reinterpret_cast<const char*>(data);
    if (data[0] < 32)
        return CheckRange(bytes + 1, size - 1);
    if (size < 2)
        return std::string();
    const size_t bufferSize = 4 + size_t(data[0] - 32) * 3;
    const int32 present = data[1];
    const Text text{bytes + 2, size - 2};

    static auto whole = std::make_unique<system_info>();
    static auto pieces = std::make_unique<system_info>();
    const status_t wholeStatus =
        BPrivate::ParseProcStat(text.bytes, text.size, present, 100, whole.get());
    if (std::string problem = CheckRecord(*whole, present, "the whole text"); !problem.empty())
        return problem;

    // Read in pieces into a buffer larger than the text, it is the same.
    std::vector<char> large(std::max<size_t>(text.size + 1, 4));
    if (BPrivate::ParseProcStatPieces(ReadText, const_cast<Text*>(&text), large.data(),
                                      large.size(), present, 100, pieces.get()) != wholeStatus ||
        pieces->cpu_count != whole->cpu_count ||
        std::memcmp(pieces->cpu_infos, whole->cpu_infos,
                    sizeof(cpu_info) * size_t(whole->cpu_count)) != 0)
        return "read in one piece, the text gives another record";

    // In smaller pieces, a processor may only go missing; where a processor
    // has two lines, the earlier one may stand for a later one too long.
    std::vector<char> small(bufferSize);
    BPrivate::ParseProcStatPieces(ReadText, const_cast<Text*>(&text), small.data(), small.size(),
                                  present, 100, pieces.get());
    if (std::string problem = CheckRecord(*pieces, present, "the pieces"); !problem.empty())
        return problem;
    for (int32 i = 0; i < pieces->cpu_count; i++) {
        const bigtime_t time = pieces->cpu_infos[i].active_time;
        if (time != kMissingTime &&
            (i >= whole->cpu_count || time != whole->cpu_infos[i].active_time) &&
            !NamesAProcessorTwice(text.bytes, text.size))
            return "processor " + std::to_string(i) + " reads otherwise in pieces";
    }

    // Kept steady over the two readings, no time goes back.
    static auto steady = std::make_unique<BPrivate::SteadyBusyTimes>();
    *steady = BPrivate::SteadyBusyTimes();
    steady->Apply(whole.get());
    std::vector<bigtime_t> first(size_t(whole->cpu_count));
    for (int32 i = 0; i < whole->cpu_count; i++)
        first[size_t(i)] = whole->cpu_infos[i].active_time;
    steady->Apply(pieces.get());
    for (int32 i = 0; i < std::min(whole->cpu_count, pieces->cpu_count); i++) {
        if (pieces->cpu_infos[i].active_time < first[size_t(i)] && first[size_t(i)] >= 0)
            return "processor " + std::to_string(i) + " went back";
    }
    return std::string();
}
