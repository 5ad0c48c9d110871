// shelf: a replicant shelf. It keeps views that other applications archived,
// brings them back to life in one window, and archives them again when it
// quits. The shelf lives in the file Shelf_replicants in the user settings
// directory.
//
//   shelf             shows the shelf
//   shelf --add FILE  adds the replicant archived in FILE (monitor-archive
//                     writes one of the Sorvane monitor)
//   shelf --list      a line per replicant on the shelf: number, class and
//                     the signature of the application that brings it back
//   shelf --help      the usage; --version the program's version

#include "ShelfFile.h"
#include "ShelfLock.h"
#include "ShelfWindow.h"

#include <ToolOptions.h>

#include <Application.h>
#include <Archivable.h>
#include <FindDirectory.h>
#include <Path.h>
#include <StatusText.h>
#include <View.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kSignature = "application/x-vnd.Dravik-Shelf";
constexpr const char* kShelfFileName = "Shelf_replicants";
constexpr const char* kUsage = "usage: shelf [--add FILE | --list]\n";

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

int Add(const char* file) {
    BMessage archive;
    if (const status_t status = ShelfFile::ReadArchive(file, &archive); status != B_OK)
        return Fail(file, ShelfFile::Failure(status).c_str());
    std::string path;
    ShelfLock lock;
    ShelfFile::Contents contents;
    if (!TakeShelf(&path, &lock, &contents))
        return 1;
    contents.archives.push_back(archive);
    size_t size = 0;
    if (const status_t status = ShelfFile::Write(path, contents.archives, &size); status != B_OK)
        return Fail(path, ShelfFile::Failure(status, size).c_str());
    return 0;
}

// Why an archive did not come back, from the status instantiate_object left.
const char* Reason(const BMessage& archive, status_t status) {
    type_code type = 0;
    switch (status) {
    case B_NAME_NOT_FOUND:
        return "no image is installed for its signature";
    case B_MISMATCHED_VALUES:
        return "the image installed for its signature does not carry it";
    case B_ENTRY_NOT_FOUND:
        return "no image at hand has its class";
    case B_ERROR:
        return "its class refused the archive";
    case B_BAD_VALUE:
        if (archive.GetInfo("add_on", &type) == B_OK && type != B_STRING_TYPE)
            return "the add-on field is not a string";
        return "it names no class";
    default:
        return status_text(status);
    }
}

// Brings one archive back through the registry of installed images. An
// archive that does not come back is said so on a line of its own; it stays
// on the shelf for a later start when its image is what failed (installing
// the image brings it back), and is dropped when the archive itself is at
// fault. False when it is dropped.
bool Reconstitute(const std::string& path, size_t number, ShelfEntry* entry,
                  std::vector<image_id>* images) {
    BMessage archive(entry->archive);
    image_id image = -1;
    errno = 0;
    BArchivable* object = instantiate_object(&archive, &image);
    BView* view = dynamic_cast<BView*>(object);
    const status_t status = object == nullptr ? status_t(errno) : B_OK;
    if (object != nullptr && view == nullptr)
        delete object;
    if (image >= 0) {
        if (view != nullptr)
            images->push_back(image);
        else
            unload_add_on(image);
    }
    if (view != nullptr) {
        entry->view = view;
        return true;
    }
    const bool kept = object == nullptr && status != B_ERROR && status != B_BAD_VALUE;
    fprintf(stderr, "shelf: %s: replicant %zu (%s from %s) left out: %s; %s\n", path.c_str(),
            number, ShelfFile::ClassOf(entry->archive).c_str(),
            ShelfFile::SignatureOf(entry->archive).c_str(),
            object != nullptr ? "it is not a view" : Reason(entry->archive, status),
            kept ? "kept for a later start" : "dropped");
    return kept;
}

int Run() {
    std::string path;
    ShelfLock lock;
    ShelfFile::Contents contents;
    if (!TakeShelf(&path, &lock, &contents))
        return 1;

    BApplication app(kSignature);
    // The replicants come back here, in the main thread and under no
    // window's lock: a view's construction may show an alert and wait for
    // it (the monitor does when its sensor is in use), and then asks the
    // application to quit, which the loop below does once it runs.
    std::vector<ShelfEntry> entries;
    std::vector<image_id> images;
    for (size_t i = 0; i < contents.archives.size(); i++) {
        ShelfEntry entry;
        entry.archive = contents.archives[i];
        if (Reconstitute(path, i + 1, &entry, &images))
            entries.push_back(entry);
    }

    TShelfWindow* window = new TShelfWindow(path, std::move(entries));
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
    return Usage();
}
