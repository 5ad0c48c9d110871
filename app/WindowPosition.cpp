#include "WindowPosition.h"

#include <File.h>
#include <FindDirectory.h>
#include <Path.h>
#include <Window.h>

#include <cmath>
#include <cstring>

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
bool SettingsPath(BPath* path, bool forSaving) {
    if (find_directory(B_USER_SETTINGS_DIRECTORY, path, forSaving, nullptr) != B_OK)
        return false;
    return path->Append(SettingsFileName, false) == B_OK;
}

// One axis of the placement rule.
float KeepWithin(float position, float limit) {
    const float distance = kCountBackReference - position;
    float placed = distance < kCountBackBand ? limit - distance : position;
    if (placed > limit)
        placed = limit;
    if (placed < 0)
        placed = 0;
    return placed;
}

} // namespace

void LoadWindowPosition(float* left, float* top) {
    *left = kDefaultCoordinate;
    *top = kDefaultCoordinate;
    BPath path;
    if (!SettingsPath(&path, false))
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
    if (!SettingsPath(&path, true))
        return;
    // Nothing goes to a FIFO, a device or a folder at the path. The file,
    // also one a symbolic link names, keeps what follows the position, and
    // one write moves both coordinates, so no save leaves half of them.
    BFile* file = new BFile(path.Path(), B_WRITE_ONLY | B_CREATE_FILE);
    if (file->InitCheck() == B_OK && file->IsFile()) {
        const BRect frame = window->Frame();
        unsigned char bytes[8];
        ToLittleEndian(frame.left, bytes);
        ToLittleEndian(frame.top, bytes + 4);
        file->Write(bytes, sizeof(bytes));
    }
    delete file;
}

void KeepOnScreen(BWindow* window, BRect screenFrame) {
    const BRect frame = window->Frame();
    const float x = KeepWithin(frame.left, screenFrame.right - 140 - 3);
    const float y = KeepWithin(frame.top, screenFrame.bottom - 45 - 4);
    window->MoveTo(x, y);
}
