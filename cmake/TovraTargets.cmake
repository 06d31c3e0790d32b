# What every target of the project shares.
#
# tovra_warnings: the warnings the project's own code is built with, linked
# PRIVATE by every target (the presets make them errors through
# CMAKE_COMPILE_WARNING_AS_ERROR). GCC 12 at -O3 reports false overlaps in
# libstdc++'s inlined std::string concatenation (-Wrestrict); with warnings as
# errors they would break the release build.
add_library(tovra_warnings INTERFACE)
target_compile_options(tovra_warnings INTERFACE
    -Wall -Wextra
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)

# tovra_no_qt(targets...): targets that use no Qt are built without moc, uic
# and rcc, which qt_standard_project_setup() turns on for every target.
function(tovra_no_qt)
    set_target_properties(${ARGN} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
endfunction()
