/*
 * Makes a uniquely named directory under /tmp, builds paths and entries inside it, and deletes the
 * tree on destruction.
 */
#ifndef TESTS_DRIVER_TEMP_FOLDER_H
#define TESTS_DRIVER_TEMP_FOLDER_H

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// A private folder for one test, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/sorvane-test-XXXXXX";
        // mkdtemp fills in the X's in place; on failure fPath stays empty and the destructor
        // removes nothing.
        if (mkdtemp(pattern) != nullptr)
            fPath = pattern;
    }
    ~TempFolder() {
        if (!fPath.empty())
            std::system(("rm -rf '" + fPath + "'").c_str());
    }
    // A copy's destructor would delete the folder while the other still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return fPath; }
    std::string Child(const std::string& name) const { return fPath + "/" + name; }

    std::string Write(const std::string& name, const std::string& content) const {
        std::string path = Child(name);
        // The temporary stream closes as this statement ends, so the content is written out before
        // the return.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
        return path;
    }
    std::string MakeFolder(const std::string& name, mode_t mode) const {
        std::string path = Child(name);
        mkdir(path.c_str(), mode);
        // mkdir applies the umask, so 0777 under 022 would give 0755; chmod sets the exact mode.
        chmod(path.c_str(), mode);
        return path;
    }

private:
    std::string fPath;
};

#endif // TESTS_DRIVER_TEMP_FOLDER_H
