#ifndef SORVANE_VIEW_EXPORT_H
#define SORVANE_VIEW_EXPORT_H

// What the view's add-on image offers hosts: SORVANE_EXPORT marks a class
// whose members are reachable from outside the image, SORVANE_HIDDEN a member
// of such a class that stays inside it. Both are empty while the view is
// built only as a static library.
#define SORVANE_EXPORT
#define SORVANE_HIDDEN

#endif // SORVANE_VIEW_EXPORT_H
