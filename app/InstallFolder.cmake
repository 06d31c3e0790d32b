# Run by cmake --install after the program folder is in place: writes the
# installed help file's path into the installed program, and installs the
# starter <bindir>/tovra and the desktop entry, both naming the
# installed program folder. DESTDIR stages the files and is in no path
# they name.
#
# Set before: TOVRA_SETHELP (the SetHelpFile tool), TOVRA_INSTALL_FOLDER,
# TOVRA_INSTALL_BINDIR and TOVRA_INSTALL_DATADIR (the program folder, the
# GNUInstallDirs bin and data folders), TOVRA_RESOURCES, TOVRA_STAGE (a build
# folder).
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
# A folder as GNUInstallDirs gives it: relative to the prefix, or absolute.
function(tovra_install_path out dir)
    if(IS_ABSOLUTE "${dir}")
        set(${out} "${dir}" PARENT_SCOPE)
    else()
        set(${out} "${prefix}/${dir}" PARENT_SCOPE)
    endif()
endfunction()
tovra_install_path(folder "${TOVRA_INSTALL_FOLDER}")
tovra_install_path(bindir "${TOVRA_INSTALL_BINDIR}")
tovra_install_path(datadir "${TOVRA_INSTALL_DATADIR}")

execute_process(COMMAND "${TOVRA_SETHELP}" "$ENV{DESTDIR}${folder}/tovra" "${folder}/HELP.HLP"
    RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the installed program's help file could not be set")
endif()
message(STATUS "Help file of the installed program: ${folder}/HELP.HLP")

# "Items.txt" holds the user's section names once they are renamed, so a
# new install keeps the one there. It is still the install's, for an
# uninstall to remove.
if(EXISTS "$ENV{DESTDIR}${folder}/Items.txt")
    message(STATUS "Kept: $ENV{DESTDIR}${folder}/Items.txt")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "$ENV{DESTDIR}${folder}/Items.txt")
else()
    file(INSTALL "${TOVRA_RESOURCES}/Items.txt" DESTINATION "${folder}")
endif()

# The starter: a shell script that enters the program folder.
string(REPLACE "'" "'\\''" quoted "${folder}")
file(WRITE "${TOVRA_STAGE}/tovra"
    "#!/bin/sh\n"
    "# Starts Tovra in its program folder, where it finds \"Items.txt\".\n"
    "cd '${quoted}' || exit 1\n"
    "exec ./tovra \"$@\"\n")
file(INSTALL "${TOVRA_STAGE}/tovra" DESTINATION "${bindir}"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The desktop entry. A string value escapes "\"; the Exec program is quoted
# when it holds a character the key reserves, and "%" is doubled.
string(REPLACE "\\" "\\\\" TOVRA_PATH "${folder}")
set(exec "${folder}/tovra")
if(exec MATCHES "[] \t\n\"'\\\\><~|&;$*?#()`[]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
    set(exec "\"${exec}\"")
endif()
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "%" "%%" TOVRA_EXEC "${exec}")
configure_file("${TOVRA_RESOURCES}/tovra.desktop.in" "${TOVRA_STAGE}/tovra.desktop" @ONLY)
file(INSTALL "${TOVRA_STAGE}/tovra.desktop" DESTINATION "${datadir}/applications")
