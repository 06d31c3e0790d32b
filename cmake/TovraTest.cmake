# tovra_add_test(name LABEL unit|widget [SOURCES files...] [LIBS libs...] [OWN_MAIN])
# One GoogleTest executable; sources default to <name>.cpp. Without OWN_MAIN
# it links gtest_main. Every discovered test carries the label (unit: no
# widget is made, widget: windows on the offscreen platform; the end-to-end
# scripts carry e2e) and runs with the offscreen Qt platform, so widget tests
# need no display.
function(tovra_add_test name)
    cmake_parse_arguments(T "OWN_MAIN" "LABEL" "SOURCES;LIBS" ${ARGN})
    if(NOT T_LABEL MATCHES "^(unit|widget)$")
        message(FATAL_ERROR "tovra_add_test(${name}): LABEL unit or LABEL widget is needed")
    endif()
    if(NOT T_SOURCES)
        set(T_SOURCES ${name}.cpp)
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock tovra_warnings)
    if(NOT T_OWN_MAIN)
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    target_compile_definitions(${name} PRIVATE
        TOVRA_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
        TOVRA_TESTS_ROOT="${PROJECT_SOURCE_DIR}/tests")
    gtest_discover_tests(${name}
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS ${T_LABEL}
        DISCOVERY_TIMEOUT 60)
endfunction()
