# Runs at install time, from the install rule of the desktop entry: writes the
# entry from TEMPLATE with its Exec naming PROGRAM, the installed program's
# absolute path under the install prefix, so that a launcher starts it
# whatever its PATH holds, and installs it into DESTINATION. STAGE is a folder
# of the build tree for the written entry.

# The desktop entry rules quote an argument holding a character they reserve,
# escape the quote, backquote, dollar and backslash inside the quotes, and
# double every backslash again as the key file's own escape; a percent sign is
# doubled everywhere.
set(_exec "${PROGRAM}")
if(_exec MATCHES "[^A-Za-z0-9/._+,:@=-]")
    string(REPLACE "\\" "\\\\\\\\" _exec "${_exec}")
    foreach(_reserved "\"" "`" "$")
        string(REPLACE "${_reserved}" "\\\\${_reserved}" _exec "${_exec}")
    endforeach()
    set(_exec "\"${_exec}\"")
endif()
string(REPLACE "%" "%%" SORVANE_EXEC "${_exec}")

# An entry of its own for each install target, so that installs into other
# prefixes made at the same time do not write each other's.
string(MD5 _key "$ENV{DESTDIR}${DESTINATION}")
set(_entry "${STAGE}/${_key}/sorvane.desktop")
configure_file("${TEMPLATE}" "${_entry}" @ONLY)
file(INSTALL DESTINATION "${DESTINATION}" TYPE FILE FILES "${_entry}")
