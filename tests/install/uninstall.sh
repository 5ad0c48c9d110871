#!/usr/bin/env bash
# uninstall.sh CMAKE CPACK BUILD_DIR: installs the build tree into a prefix
# that already holds others' files, checks that the install manifest lists
# every path the install made and still does after a package is made from the
# tree, then runs the uninstall target and checks that it removed exactly
# those: the others' files stay, and no link is left behind.
set -u
cmake=$1 cpack=$2 build=$3
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

# Others' files, in folders the install shares and in one of its own.
others=(bin/other share/applications/other.desktop share/icons/hicolor/48x48/apps/other.png
        lib/sorvane/add-ons/other.so)
for f in "${others[@]}"; do
    mkdir -p "$(dirname "$prefix/$f")"
    echo other >"$prefix/$f"
done
ln -s other "$prefix/bin/other-link"
others+=(bin/other-link)

files() { (cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort); }
listed() { printf '%s\n' "$@" | sort; }

bad=0
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
    cat "$work/install.log"
    exit 1
}
installed=$(comm -23 <(files) <(listed "${others[@]}"))
manifest=$(sed "s|^$prefix/||" "$build/install_manifest.txt" | sort)
if [ -z "$installed" ] || [ "$installed" != "$manifest" ]; then
    echo "the install made paths its manifest does not list, or the reverse:"
    diff <(echo "$installed") <(echo "$manifest")
    bad=1
fi

# Making the package installs the tree elsewhere; the manifest stays this
# install's.
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"
    exit 1
}
after=$(sed "s|^$prefix/||" "$build/install_manifest.txt" | sort)
if [ "$after" != "$manifest" ]; then
    echo "making the package changed the install manifest:"
    diff <(echo "$manifest") <(echo "$after")
    bad=1
fi

"$cmake" --build "$build" --target uninstall >"$work/uninstall.log" 2>&1 || {
    cat "$work/uninstall.log"
    exit 1
}
left=$(files)
if [ "$left" != "$(listed "${others[@]}")" ]; then
    echo "after the uninstall, the prefix holds:"
    echo "$left"
    bad=1
fi
dangling=$(find "$prefix" -xtype l)
if [ -n "$dangling" ]; then
    echo "dangling links: $dangling"
    bad=1
fi
exit $bad
