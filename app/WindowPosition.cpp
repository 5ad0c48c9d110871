#include "WindowPosition.h"

#include <File.h>
#include <FindDirectory.h>
#include <Path.h>
#include <PrintableText.h>
#include <StatusText.h>
#include <WatchedMachine.h>
#include <Window.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

const char* SettingsFileName = "Sorvane_settings";

namespace {

const float kDefaultCoordinate = 1000000.0f;

// Coordinates from 2,000,000 - 50 up to 2,000,000 count back from the limit.
const float kCountBackReference = 2000000.0f;
const float kCountBackBand = 50.0f;

// The file holds little-endian IEEE 754 singles whatever the processor.
float FromLittleEndian(const unsigned char bytes[4]) {
    const uint32 bits =
        uint32(bytes[0]) | uint32(bytes[1]) << 8 | uint32(bytes[2]) << 16 | uint32(bytes[3]) << 24;
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

void ToLittleEndian(float value, unsigned char bytes[4]) {
    uint32 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    for (int i = 0; i < 4; i++)
        bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
}

// The next coordinate of the file, or the default when it cannot be read in
// full. A stored value that is not a number counts as unreadable: the
// placement rule could not pull it back on screen.
float ReadCoordinate(BFile& file) {
    unsigned char bytes[4];
    if (file.Read(bytes, sizeof(bytes)) != static_cast<ssize_t>(sizeof(bytes)))
        return kDefaultCoordinate;
    const float value = FromLittleEndian(bytes);
    return std::isnan(value) ? kDefaultCoordinate : value;
}

// The settings file's path. Only a save makes the settings folder when it is
// missing, as a fresh account has none: a load has nothing to read there.
// When only the making fails, path still names the file. A window that shows
// another host keeps its own position, in a file named after the host beside
// this machine's: "Sorvane_settings@nas:9100".
status_t SettingsPath(BPath* path, bool forSaving) {
    status_t status = find_directory(B_USER_SETTINGS_DIRECTORY, path, forSaving, nullptr);
    if (path->Path() == nullptr)
        return status;
    std::string name = SettingsFileName;
    if (const char* machine = watched_machine_file_key())
        name = name + "@" + machine;
    if (status_t appended = path->Append(name.c_str(), false); appended != B_OK)
        return appended;
    return status;
}

// A save that fails says so once, with the path and the reason: the position
// is lost otherwise without a word.
void ReportUnsaved(const char* path, const std::string& reason) {
    if (path == nullptr) {
        fprintf(stderr, "sorvane: the window position is not saved: %s\n", reason.c_str());
    } else {
        fprintf(stderr, "sorvane: the window position is not saved in %s: %s\n",
                printable_text(path).c_str(), reason.c_str());
    }
}

// Why the save may not write at path, or "" when it may try. Only a regular
// file holds settings. Only a symbolic link of the user's own, or of root,
// is followed, as the kernel's protected_symlinks has it in a folder anyone
// may write to.
std::string Unfit(const char* path) {
    struct stat entry;
    if (lstat(path, &entry) != 0)
        return std::string();
    if (S_ISLNK(entry.st_mode) && entry.st_uid != geteuid() && entry.st_uid != 0) {
        return "it is a symbolic link of another user (uid " + std::to_string(entry.st_uid) +
               "), which is not followed";
    }
    if (stat(path, &entry) == 0 && !S_ISREG(entry.st_mode))
        return "it is not a regular file";
    return std::string();
}

// Opens the settings file for writing its first bytes, never shortening it.
// *created tells whether this open made it.
status_t OpenForSaving(const char* path, BFile* file, bool* created) {
    *created = false;
    status_t status = file->SetTo(path, B_WRITE_ONLY);
    if (status != B_ENTRY_NOT_FOUND)
        return status;
    status = file->SetTo(path, B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS);
    if (status == B_OK) {
        *created = true;
        return B_OK;
    }
    // Made by someone else meanwhile, or a link to a file yet to be made,
    // which the open creates through the link.
    if (status == B_FILE_EXISTS)
        status = file->SetTo(path, B_WRITE_ONLY | B_CREATE_FILE);
    return status;
}

// One axis of the placement rule: the upper limit first, then the lower
// bound, the monitor's edge.
float KeepWithin(float position, float lower, float limit) {
    const float distance = kCountBackReference - position;
    float placed = distance < kCountBackBand ? limit - distance : position;
    if (placed > limit)
        placed = limit;
    if (placed < lower)
        placed = lower;
    return placed;
}

} // namespace

void LoadWindowPosition(float* left, float* top) {
    *left = kDefaultCoordinate;
    *top = kDefaultCoordinate;
    BPath path;
    if (SettingsPath(&path, false) != B_OK)
        return;
    // Only a regular file holds settings: a FIFO, a device or a folder at
    // the path counts as none.
    BFile* file = new BFile(path.Path(), B_READ_ONLY);
    if (file->InitCheck() == B_OK && file->IsFile()) {
        *left = ReadCoordinate(*file);
        *top = ReadCoordinate(*file);
    }
    delete file;
}

void SaveWindowPosition(BWindow* window) {
    BPath path;
    if (status_t status = SettingsPath(&path, true); status != B_OK) {
        ReportUnsaved(path.Path(), path.Path() != nullptr
                                       ? status_text(status)
                                       : "no settings folder: neither XDG_CONFIG_HOME nor HOME "
                                         "is set, and the account has no home");
        return;
    }
    if (const std::string refusal = Unfit(path.Path()); !refusal.empty()) {
        ReportUnsaved(path.Path(), refusal);
        return;
    }
    // The file, also one a symbolic link names, keeps what follows the
    // position, and one write moves both coordinates, so no save leaves half
    // of them. What the path holds is checked again on the open file.
    BFile* file = new BFile;
    bool created = false;
    const status_t opened = OpenForSaving(path.Path(), file, &created);
    std::string failure;
    if (opened != B_OK) {
        failure = status_text(opened);
    } else if (!file->IsFile()) {
        failure = "it is not a regular file";
    } else {
        const BRect frame = window->Frame();
        unsigned char bytes[8];
        ToLittleEndian(frame.left, bytes);
        ToLittleEndian(frame.top, bytes + 4);
        const ssize_t written = file->Write(bytes, sizeof(bytes));
        if (written < 0)
            failure = status_text(status_t(written));
        else if (written != ssize_t(sizeof(bytes)))
            failure = "only " + std::to_string(written) + " of its 8 bytes were written";
    }
    delete file;
    if (failure.empty())
        return;
    // A file this save made and could not fill holds no position: it goes,
    // rather than stand as an empty settings file. Nothing else is removed.
    if (created)
        unlink(path.Path());
    ReportUnsaved(path.Path(), failure);
}

void KeepOnScreen(BWindow* window, BRect screenFrame) {
    const BRect frame = window->Frame();
    const float x = KeepWithin(frame.left, screenFrame.left, screenFrame.right - 140 - 3);
    const float y = KeepWithin(frame.top, screenFrame.top, screenFrame.bottom - 45 - 4);
    window->MoveTo(x, y);
}
