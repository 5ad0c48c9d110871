#ifndef SORVANE_VIEW_EXPORT_H
#define SORVANE_VIEW_EXPORT_H

// What the view's add-on image offers hosts. The image is compiled with
// hidden visibility, so only what is marked here reaches its dynamic symbol
// table: SORVANE_EXPORT marks a class whose members (virtual table and type
// information included) hosts can reach, SORVANE_HIDDEN a member of such a
// class that stays inside the image. Programs and tests that take the view in
// as static code see no difference.
#define SORVANE_EXPORT __attribute__((visibility("default")))
#define SORVANE_HIDDEN __attribute__((visibility("hidden")))

#endif // SORVANE_VIEW_EXPORT_H
