#ifndef SORVANE_TESTS_IMAGE_TEST_SUPPORT_H
#define SORVANE_TESTS_IMAGE_TEST_SUPPORT_H

#include <link.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// True when the file at path is mapped into this process as a shared object,
// whatever name (or link) it was loaded through.
inline bool IsMapped(const std::string& path) {
    struct stat wanted;
    if (stat(path.c_str(), &wanted) != 0)
        return false;
    struct Search {
        const struct stat* wanted;
        bool found;
    } search{&wanted, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            struct stat mapped;
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0' &&
                stat(info->dlpi_name, &mapped) == 0 && mapped.st_dev == s->wanted->st_dev &&
                mapped.st_ino == s->wanted->st_ino)
                s->found = true;
            return 0;
        },
        &search);
    return search.found;
}

// A registry folder of a test's own, removed when the test ends.
class TempRegistry {
public:
    TempRegistry() {
        std::string pattern = (std::filesystem::temp_directory_path() / "add-ons-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            fFolder = pattern;
    }
    ~TempRegistry() {
        std::error_code ignored;
        std::filesystem::remove_all(fFolder, ignored);
    }
    TempRegistry(const TempRegistry&) = delete;
    TempRegistry& operator=(const TempRegistry&) = delete;

    const std::string& Folder() const { return fFolder; }

    void Link(const std::string& target, const std::string& name) const {
        std::filesystem::create_symlink(target, fFolder + "/" + name);
    }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(fFolder + "/" + name, std::ios::binary) << text;
    }

private:
    std::string fFolder;
};

#endif // SORVANE_TESTS_IMAGE_TEST_SUPPORT_H
