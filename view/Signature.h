#ifndef SORVANE_SIGNATURE_H
#define SORVANE_SIGNATURE_H

// The application's signature: the application object runs under it, and
// every archive of the monitor view names it, so a host finds the image that
// can bring the view back.
extern const char* const AppSig;
// The About box's text: the name and version with the author, a line feed,
// and the author's home page.
extern const char* const AboutSorvane;

#endif // SORVANE_SIGNATURE_H
