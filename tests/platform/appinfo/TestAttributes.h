#ifndef _APPINFO_TEST_ATTRIBUTES_H
#define _APPINFO_TEST_ATTRIBUTES_H

#include <AppAttributes.h>

// The attributes this test program carries, to compare the reader against.
extern const app_attributes kTestAttributes;

// The colour each pixel of an icon drawn as text should come back as.
void ExpectedPixels(const app_icon_art& icon, uint32 size, uint8* rgba);

#endif // _APPINFO_TEST_ATTRIBUTES_H
