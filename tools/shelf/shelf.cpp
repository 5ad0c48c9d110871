// shelf: a replicant shelf. It keeps views that other applications archived,
// brings them back to life in one window, and archives them again when it
// quits. The shelf lives in the file Shelf_replicants in the user settings
// directory.
//
//   shelf             shows the shelf
//   shelf --add FILE  adds the replicant archived in FILE (monitor-archive
//                     writes one of the Sorvane monitor)
//   shelf --add-node HOST...
//                     adds a Sorvane monitor watching each host (the shipped
//                     archive of the monitor, naming the host)
//   shelf --list      a line per replicant on the shelf: number, class and
//                     the signature of the application that brings it back
//   shelf --help      the usage; --version the program's version

#include "ShelfFile.h"
#include "ShelfLock.h"
#include "ShelfReplicant.h"
#include "ShelfWindow.h"

#include <ToolOptions.h>

#include <Application.h>
#include <ArchivedMachine.h>
#include <FindDirectory.h>
#include <OS.h>
#include <Path.h>
#include <StatusText.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kSignature = "application/x-vnd.Dravik-Shelf";
constexpr const char* kShelfFileName = "Shelf_replicants";
constexpr const char* kUsage = "usage: shelf [--add FILE | --add-node HOST... | --list]\n";
// The monitor's archive, shipped beside the program: from its folder.
constexpr const char* kMonitorArchive = "../share/sorvane/Sorvane.replicant";
// How long start-up waits for the first answers of the hosts replicants
// watch, all asked at once; those that have not answered by then come back
// when they do.
constexpr bigtime_t kFirstAnswerWait = 1000000;

int Usage() {
    fputs(kUsage, stderr);
    return 2;
}

int Fail(const std::string& what, const char* why) {
    fprintf(stderr, "shelf: %s: %s\n", what.c_str(), why);
    return 1;
}

status_t ShelfPath(bool create, std::string* path) {
    BPath settings;
    status_t status = find_directory(B_USER_SETTINGS_DIRECTORY, &settings, create);
    if (status == B_OK)
        status = settings.Append(kShelfFileName);
    if (status == B_OK)
        *path = settings.Path();
    return status;
}

// Reads the shelf and says what of it was left out, a line each.
status_t ReadShelf(const std::string& path, ShelfFile::Contents* contents) {
    const status_t status = ShelfFile::Read(path, contents);
    for (const std::string& problem : contents->problems)
        fprintf(stderr, "shelf: %s: %s\n", path.c_str(), problem.c_str());
    return status;
}

// Finds the shelf, takes it for this process and reads it; says why not
// when it cannot.
bool TakeShelf(std::string* path, ShelfLock* lock, ShelfFile::Contents* contents) {
    if (const status_t status = ShelfPath(true, path); status != B_OK) {
        Fail("the user settings directory", status_text(status));
        return false;
    }
    if (const status_t status = lock->Acquire(*path); status != B_OK) {
        if (status == B_BUSY)
            Fail(*path, "another shelf is running; quit it first");
        else
            Fail(*path + ".lock", status_text(status));
        return false;
    }
    if (const status_t status = ReadShelf(*path, contents); status != B_OK) {
        Fail(*path, ShelfFile::Failure(status).c_str());
        return false;
    }
    return true;
}

int List() {
    std::string path;
    if (ShelfPath(false, &path) != B_OK)
        return 0;
    ShelfFile::Contents contents;
    if (const status_t status = ReadShelf(path, &contents); status != B_OK)
        return Fail(path, ShelfFile::Failure(status).c_str());
    for (size_t i = 0; i < contents.archives.size(); i++) {
        printf("%zu %s %s\n", i + 1, ShelfFile::ClassOf(contents.archives[i]).c_str(),
               ShelfFile::SignatureOf(contents.archives[i]).c_str());
    }
    return fflush(stdout) == 0 ? 0 : 1;
}

// The key of the host an archive watches; empty for this machine and for an
// archive whose host field names none.
std::string HostKey(const BMessage& archive) {
    std::string key, problem;
    archived_machine_key(&archive, &key, &problem);
    return key;
}

// Puts archives at the shelf's end; with oneEachHost, only those whose host
// no replicant watches yet, as two monitors of one host cannot both open its
// sensors.
int AddArchives(const std::vector<BMessage>& archives, bool oneEachHost = false) {
    std::string path;
    ShelfLock lock;
    ShelfFile::Contents contents;
    if (!TakeShelf(&path, &lock, &contents))
        return 1;
    for (const BMessage& archive : archives) {
        const std::string key = HostKey(archive);
        const bool known =
            oneEachHost && std::any_of(contents.archives.begin(), contents.archives.end(),
                                       [&](const BMessage& kept) { return HostKey(kept) == key; });
        if (known)
            fprintf(stderr, "shelf: %s is on the shelf already\n", key.c_str());
        else
            contents.archives.push_back(archive);
    }
    size_t size = 0;
    if (const status_t status = ShelfFile::Write(path, contents.archives, &size); status != B_OK)
        return Fail(path, ShelfFile::Failure(status, size).c_str());
    return 0;
}

int Add(const char* file) {
    BMessage archive;
    if (const status_t status = ShelfFile::ReadArchive(file, &archive); status != B_OK)
        return Fail(file, ShelfFile::Failure(status).c_str());
    return AddArchives({archive});
}

// The monitor's shipped archive, from the folder this program runs from;
// empty when that folder cannot be found.
std::string MonitorArchivePath() {
    std::string self(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size());
    if (length <= 0 || size_t(length) >= self.size())
        return std::string();
    self.resize(size_t(length));
    return self.substr(0, self.rfind('/') + 1) + kMonitorArchive;
}

// A monitor for each host, whether or not it answers now: every address is
// checked before the shelf changes.
int AddNodes(int count, char** hosts) {
    const std::string file = MonitorArchivePath();
    if (file.empty())
        return Fail("/proc/self/exe", "cannot find the folder this program runs from");
    BMessage monitor;
    if (const status_t status = ShelfFile::ReadArchive(file.c_str(), &monitor); status != B_OK)
        return Fail(file, ShelfFile::Failure(status).c_str());
    std::vector<BMessage> archives;
    for (int i = 0; i < count; i++) {
        BMessage archive(monitor);
        std::string problem;
        if (archive_machine(&archive, hosts[i], &problem) != B_OK) {
            fprintf(stderr, "shelf: host %d: %s\n", i + 1, problem.c_str());
            return 2;
        }
        archives.push_back(archive);
    }
    return AddArchives(archives, true);
}

int Run() {
    std::string path;
    ShelfLock lock;
    ShelfFile::Contents contents;
    if (!TakeShelf(&path, &lock, &contents))
        return 1;

    BApplication app(kSignature);
    // Every host a replicant watches is asked from now on, all at once.
    std::vector<ShelfEntry> entries;
    for (size_t i = 0; i < contents.archives.size(); i++) {
        ShelfEntry entry;
        entry.archive = contents.archives[i];
        std::string problem;
        if (archived_machine_key(&entry.archive, &entry.key, &problem) != B_OK) {
            SayDropped(path, i + 1, entry.archive, "its host field names no host: " + problem);
            continue;
        }
        entry.waiting = wait_for_archived_machine(&entry.archive, 0) != B_OK;
        entries.push_back(entry);
    }
    const bigtime_t deadline = system_time() + kFirstAnswerWait;
    for (ShelfEntry& entry : entries) {
        if (entry.waiting) {
            const bigtime_t left = std::max<bigtime_t>(deadline - system_time(), 0);
            entry.waiting = wait_for_archived_machine(&entry.archive, left) != B_OK;
        }
    }
    // The replicants whose machines have answered come back here, in the
    // main thread and under no window's lock: a view's construction may
    // show an alert and wait for it (the monitor does when its sensor is in
    // use), and then asks the application to quit, which the loop below does
    // once it runs. The others come back in a thread of the window's.
    std::vector<image_id> images;
    size_t number = 0;
    for (size_t i = 0; i < entries.size(); number++) {
        if (entries[i].waiting || Reconstitute(path, number + 1, &entries[i], &images))
            i++;
        else
            entries.erase(entries.begin() + std::ptrdiff_t(i));
    }

    TShelfWindow* window = new TShelfWindow(path, std::move(entries), &images);
    window->Show();
    app.Run();
    // Every window, and with them every view of an image, is gone by now.
    for (image_id image : images)
        unload_add_on(image);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (std::optional<int> status = AnswerToolOption(argc, argv, "shelf", kUsage))
        return *status;
    if (argc == 1)
        return Run();
    if (argc == 2 && strcmp(argv[1], "--list") == 0)
        return List();
    if (argc == 3 && strcmp(argv[1], "--add") == 0)
        return Add(argv[2]);
    if (argc >= 3 && strcmp(argv[1], "--add-node") == 0)
        return AddNodes(argc - 2, argv + 2);
    return Usage();
}
