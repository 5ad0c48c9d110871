#ifndef _PATH_H
#define _PATH_H

#include <SupportDefs.h>

#include <string>

// An absolute path held as text. A relative path given to SetTo is taken
// from the current directory. Nothing is looked up on disk.
class BPath {
public:
    BPath();
    explicit BPath(const char* path);
    BPath(const BPath& other);
    BPath& operator=(const BPath& other);
    ~BPath();

    status_t InitCheck() const { return fStatus; }
    status_t SetTo(const char* path);
    // Adds one or more components below the current path; an absolute leaf
    // is refused with B_BAD_VALUE. Repeated and trailing slashes are dropped.
    status_t Append(const char* leaf, bool normalize = false);
    void Unset();

    // nullptr while the path is not initialised.
    const char* Path() const;
    const char* Leaf() const;

private:
    std::string fPath;
    status_t fStatus;
};

#endif // _PATH_H
