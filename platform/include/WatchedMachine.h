#ifndef _WATCHED_MACHINE_H
#define _WATCHED_MACHINE_H

// Which machine a program shows: the one it runs on, or the other host that
// SORVANE_NODE names ("nas", "nas:9100", "[fd00::2]:9100",
// "https://user:password@nas:9100/metrics"), whose node_exporter then serves
// the processor times and sensor readings; or, with SORVANE_PROMETHEUS naming
// a Prometheus server ("http://prometheus:9090"), the host whose series carry
// SORVANE_NODE as their instance label there, whose figures the server's
// query API serves. The key is then that label's value, its control bytes
// escaped.

// The host's key, the one name every title, file and message gives it: the
// host in lower case, its port, "https://" in front for https, never a user
// name or password ("nas:9100"). NULL for the machine the program runs on,
// and when SORVANE_NODE does not name a host.
const char* watched_machine_key();

// The key as part of a file name, every byte outside a-z 0-9 . - : [ ]
// written as %XX ("https:%2F%2Fnas:9100"); NULL when watched_machine_key is.
const char* watched_machine_file_key();

#endif // _WATCHED_MACHINE_H
