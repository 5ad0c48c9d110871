#ifndef _STATUS_TEXT_H
#define _STATUS_TEXT_H

#include <SupportDefs.h>

// A short lower-case text for a status code, for messages such as
// "lm78: /dev/misc/lm78: device already in use". Never NULL.
const char* status_text(status_t status);

#endif // _STATUS_TEXT_H
