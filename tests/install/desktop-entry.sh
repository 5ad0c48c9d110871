#!/usr/bin/env bash
# desktop-entry.sh CMAKE SOURCE_DIR: writes the desktop entry, as an install
# does, for programs under prefixes that hold the characters the desktop entry
# rules reserve, and checks for each that the entry is valid, that a launcher
# (GLib's, through gio) starts exactly that program, and that the entry copied
# into the autostart folder is one a session starts at login (systemd's
# generator of login units makes a unit of it).
set -u
cmake=$1 source=$2
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

generator=/usr/lib/systemd/user-generators/systemd-xdg-autostart-generator
bad=0
# A prefix per case: plain, a space, a dollar, a double quote, a backquote.
# (Neither GLib's launcher nor systemd's generator undoes a doubled percent
# sign in the program's path, so that case is left to desktop-file-validate
# alone.)
cases=(plain 'with space' 'dollar$HOME' 'quote"d' 'back`quote' 'per%cent')
for i in "${!cases[@]}"; do
    prefix="$work/$i/${cases[$i]}"
    program="$prefix/bin/sorvane"
    entry="$prefix/share/applications/sorvane.desktop"
    marker="$work/started-$i"
    mkdir -p "$prefix/bin"
    printf '#!/bin/sh\nprintf %%s "$0" >"%s"\n' "$marker" >"$program"
    chmod +x "$program"
    if ! "$cmake" "-DTEMPLATE=$source/app/sorvane.desktop.in" "-DPROGRAM=$program" \
        "-DDESTINATION=$prefix/share/applications" "-DSTAGE=$work/stage" \
        -P "$source/cmake/DesktopEntry.cmake" >/dev/null; then
        echo "${cases[$i]}: the entry was not written"
        bad=1
        continue
    fi
    if ! report=$(desktop-file-validate "$entry" 2>&1) || [ -n "$report" ]; then
        echo "${cases[$i]}: desktop-file-validate: $report"
        bad=1
    fi
    case ${cases[$i]} in *%*) continue ;; esac
    # As the README has it: the entry copied into ~/.config/autostart.
    mkdir -p "$work/$i/config/autostart" "$work/$i/units"
    cp "$entry" "$work/$i/config/autostart/"
    XDG_CONFIG_HOME="$work/$i/config" XDG_CONFIG_DIRS="$work/none" "$generator" \
        "$work/$i/units" "$work/$i/units" "$work/$i/units" >/dev/null 2>&1
    unit="$work/$i/units/app-sorvane@autostart.service"
    if [ ! -f "$unit" ]; then
        echo "${cases[$i]}: the entry in the autostart folder makes no login unit"
        bad=1
    elif [ "$i" = 0 ] && ! grep -qxF "ExecStart=:$program" "$unit"; then
        echo "${cases[$i]}: the login unit runs $(grep '^ExecStart=' "$unit"), not $program"
        bad=1
    fi
    if ! gio launch "$entry" >"$work/gio.log" 2>&1; then
        echo "${cases[$i]}: gio launch failed: $(cat "$work/gio.log")"
        bad=1
        continue
    fi
    # The launcher does not wait for the program; it is given ten seconds.
    for _ in $(seq 100); do
        [ -s "$marker" ] && break
        sleep 0.1
    done
    started=$(cat "$marker" 2>/dev/null)
    if [ "$started" != "$program" ]; then
        echo "${cases[$i]}: the launcher started '$started', not '$program' ($(grep '^Exec=' "$entry"))"
        bad=1
    fi
done
exit $bad
