#ifndef _MESSAGE_H
#define _MESSAGE_H

#include <SupportDefs.h>

enum : uint32 {
    B_QUIT_REQUESTED = '_QRQ',
    B_ABOUT_REQUESTED = '_ABR',
};

class BMessage {
public:
    uint32 what;

    BMessage();
    explicit BMessage(uint32 what);
    BMessage(const BMessage& other);
    BMessage& operator=(const BMessage& other);
    virtual ~BMessage();
};

#endif // _MESSAGE_H
