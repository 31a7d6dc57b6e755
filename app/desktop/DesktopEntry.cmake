# Run by `cmake --install`: writes the desktop entry for the prefix actually installed to,
# so that Exec and TryExec name the installed program wherever it went.
# In: entry_template, entry_dir (a folder of the build for the written entry), bindir and
# datadir (relative to the prefix, or absolute).

function(under_prefix out dir)
    if(IS_ABSOLUTE "${dir}")
        set(${out} "${dir}" PARENT_SCOPE)
    else()
        set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
    endif()
endfunction()

under_prefix(program "${bindir}")
set(program "${program}/captorix")
under_prefix(data "${datadir}")
file(TO_CMAKE_PATH "${program}" program)
file(TO_CMAKE_PATH "${data}" data)

# Values of the entry are strings: a backslash is written doubled.
string(REPLACE "\\" "\\\\" entry_tryexec "${program}")

# Exec is a command line: a program name with a blank or a reserved character is quoted,
# with ", `, $ and \ escaped inside the quotes, and % doubled everywhere.
set(exec "${program}")
if(exec MATCHES "[] \t\n\"'\\\\><~|&;$*?#()`[]")
    string(REPLACE "\\" "\\\\" exec "${exec}")
    string(REPLACE "\"" "\\\"" exec "${exec}")
    string(REPLACE "`" "\\`" exec "${exec}")
    string(REPLACE "$" "\\$" exec "${exec}")
    set(exec "\"${exec}\"")
endif()
string(REPLACE "%" "%%" exec "${exec}")
string(REPLACE "\\" "\\\\" entry_exec "${exec}")

# The icon by name where the desktop looks for icons; elsewhere (a prefix of its own) by
# its full name, so that the entry shows it wherever it is linked from.
set(searched /usr/share /usr/local/share)
if(DEFINED ENV{XDG_DATA_HOME} AND NOT "$ENV{XDG_DATA_HOME}" STREQUAL "")
    list(APPEND searched "$ENV{XDG_DATA_HOME}")
elseif(DEFINED ENV{HOME})
    list(APPEND searched "$ENV{HOME}/.local/share")
endif()
if(DEFINED ENV{XDG_DATA_DIRS})
    string(REPLACE ":" ";" dirs "$ENV{XDG_DATA_DIRS}")
    list(APPEND searched ${dirs})
endif()
set(entry_icon "${data}/icons/hicolor/scalable/apps/captorix.svg")
string(REPLACE "\\" "\\\\" entry_icon "${entry_icon}")
foreach(dir IN LISTS searched)
    file(TO_CMAKE_PATH "${dir}" dir)
    string(REGEX REPLACE "/+$" "" dir "${dir}")
    if(dir STREQUAL data)
        set(entry_icon captorix)
        break()
    endif()
endforeach()

# Written in a folder of this prefix's own, so that installs into several prefixes at once
# do not share the file.
string(MD5 for_prefix "${CMAKE_INSTALL_PREFIX}")
set(entry "${entry_dir}/${for_prefix}/captorix.desktop")
configure_file("${entry_template}" "${entry}" @ONLY)
if(IS_ABSOLUTE "${datadir}")
    set(destination "${datadir}/applications")
else()
    set(destination "${CMAKE_INSTALL_PREFIX}/${datadir}/applications")
endif()
file(INSTALL DESTINATION "${destination}" TYPE FILE FILES "${entry}")
