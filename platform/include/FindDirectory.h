#ifndef _FIND_DIRECTORY_H
#define _FIND_DIRECTORY_H

#include <SupportDefs.h>

class BPath;
class BVolume;

enum directory_which {
    // $XDG_CONFIG_HOME, or $HOME/.config when it is unset; with HOME unset
    // or empty, the home the password database gives the user.
    B_USER_SETTINGS_DIRECTORY = 0xbbe,
};

// Finds a standard directory. With createIt true a missing directory is made,
// mode 0700, but never its parents; with createIt false it is never created.
// B_ENTRY_NOT_FOUND when it cannot be named from the environment, or cannot
// be made because its parent is missing. When only the making fails, path
// names the directory all the same.
status_t find_directory(directory_which which, BPath* path, bool createIt = false,
                        BVolume* volume = nullptr);

#endif // _FIND_DIRECTORY_H
