#ifndef _DEVICE_ACCESS_H
#define _DEVICE_ACCESS_H

// Makes every later open of a device in this process a look-only open: the
// process reads what its devices serve and keeps none of them for itself, so
// a device that allows one open at a time serves it beside whoever holds the
// device, and neither refuses the holder nor is refused by it. For a tool that
// shows what a device serves while the programs that use it run.
void open_devices_look_only();

#endif // _DEVICE_ACCESS_H
