# Build settings and helpers shared by every room.

option(SORVANE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
# The tree's own builds (scripts/build.sh) stop at any warning; a packager's
# build with another compiler release only shows the warnings it finds.
option(SORVANE_WERROR "Treat compiler warnings as errors" OFF)

# Message codes are four-character constants, as the API has always written them.
add_compile_options(-Wall -Wextra -Wno-multichar)
if(SORVANE_WERROR)
    add_compile_options(-Werror)
endif()
# A library's calls to its own functions go straight to them, not through
# its procedure linkage table: nothing interposes on them, and each such call
# would otherwise cost a table entry, a symbol lookup at its first call and
# the cache lines of both on every tick.
add_compile_options(-fno-semantic-interposition)
string(APPEND CMAKE_SHARED_LINKER_FLAGS " -Wl,-Bsymbolic-functions")
string(APPEND CMAKE_MODULE_LINKER_FLAGS " -Wl,-Bsymbolic-functions")
if(SORVANE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# libFuzzer comes with clang only.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(SORVANE_HAVE_LIBFUZZER ON)
else()
    set(SORVANE_HAVE_LIBFUZZER OFF)
endif()

find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
include(GoogleTest)

set(SORVANE_LSAN_SUPPRESSIONS ${CMAKE_SOURCE_DIR}/tests/lsan.supp)
set(SORVANE_TEST_ENVIRONMENT
    "LSAN_OPTIONS=suppressions=${SORVANE_LSAN_SUPPRESSIONS}:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0")

# The program's version, the project's, as a header (SorvaneVersion.h).
configure_file(${CMAKE_CURRENT_LIST_DIR}/Version.h.in ${CMAKE_BINARY_DIR}/generated/SorvaneVersion.h
               @ONLY)
add_library(sorvane_version INTERFACE)
target_include_directories(sorvane_version INTERFACE ${CMAKE_BINARY_DIR}/generated)

# sorvane_gzip(SOURCE OUTPUT): a build rule that compresses SOURCE into
# OUTPUT as Debian keeps its documentation, at the highest level and without
# the name and time of the source.
function(sorvane_gzip source output)
    get_filename_component(folder ${output} DIRECTORY)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND sh -c "gzip -9n <\"$1\" >\"$2\"" sh ${source} ${output}
        DEPENDS ${source}
        VERBATIM)
endfunction()

# sorvane_add_man_page(PAGE): the roff page PAGE.in of this folder (name.1.in)
# with the project's version filled in, compressed into share/man/man1 of the
# build tree and installed there.
function(sorvane_add_man_page page)
    set(output ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_MANDIR}/man1/${page}.gz)
    configure_file(${page}.in ${CMAKE_CURRENT_BINARY_DIR}/${page} @ONLY)
    sorvane_gzip(${CMAKE_CURRENT_BINARY_DIR}/${page} ${output})
    add_custom_target(man_${page} ALL DEPENDS ${output})
    install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    set_property(GLOBAL APPEND PROPERTY SORVANE_MAN_PAGES ${output})
endfunction()

# Adds every child folder of DIR that has a CMakeLists.txt, so that rooms and
# test folders can be added without editing a shared list.
macro(sorvane_add_subdirs dir)
    file(GLOB _children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
    list(SORT _children)
    foreach(_child IN LISTS _children)
        if(IS_DIRECTORY ${_child} AND EXISTS ${_child}/CMakeLists.txt)
            add_subdirectory(${_child})
        endif()
    endforeach()
endmacro()

# sorvane_add_gtest(NAME SOURCES files... LIBS libs...)
# One GoogleTest executable whose tests CTest discovers, run with the
# sanitizer settings and a bounded time each. Every test links the platform's
# testing library.
function(sorvane_add_gtest name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} platform_testing GTest::gtest
                          GTest::gtest_main GTest::gmock Threads::Threads)
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "${SORVANE_TEST_ENVIRONMENT}" TIMEOUT 300 ${T_PROPERTIES})
endfunction()
# For a test binary that runs from a copy or a link outside the build tree,
# where a runpath relative to its own folder finds nothing: it finds its
# libraries by their absolute place instead.
function(sorvane_absolute_runpath target)
    set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH OFF
                          BUILD_RPATH ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
endfunction()

include(AddOn)

# sorvane_add_fuzzer(NAME SOURCES files... INCLUDES folders...)
# A libFuzzer target built from the sources it fuzzes, so that they carry the
# coverage instrumentation the fuzzer steers by; in a sanitizer build also a
# bounded run of it as test NAME_fuzz. New inputs go to the build tree, never
# into the kept corpus/ and findings/ beside the CMakeLists; a crash is written
# next to them, to be copied to findings/. No single allocation may exceed
# 16 MB for inputs of at most MAX_LEN bytes (64 KB unless given); LIBS are
# linked beside the sources.
function(sorvane_add_fuzzer name)
    cmake_parse_arguments(F "" "MAX_LEN" "SOURCES;INCLUDES;LIBS" ${ARGN})
    if(NOT SORVANE_HAVE_LIBFUZZER)
        return()
    endif()
    if(NOT F_MAX_LEN)
        set(F_MAX_LEN 65536)
    endif()
    add_executable(${name}_fuzzer ${F_SOURCES})
    target_include_directories(${name}_fuzzer PRIVATE ${F_INCLUDES})
    target_link_libraries(${name}_fuzzer PRIVATE ${F_LIBS})
    target_compile_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
    target_link_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
    if(SORVANE_SANITIZE)
        set(work ${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus)
        file(MAKE_DIRECTORY ${work})
        add_test(NAME ${name}_fuzz
                 COMMAND ${name}_fuzzer -max_total_time=60 -max_len=${F_MAX_LEN} -timeout=10
                         -malloc_limit_mb=16 -rss_limit_mb=2048
                         -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/finding-
                         ${work} ${CMAKE_CURRENT_SOURCE_DIR}/corpus
                         ${CMAKE_CURRENT_SOURCE_DIR}/findings)
        set_tests_properties(${name}_fuzz PROPERTIES
            ENVIRONMENT "${SORVANE_TEST_ENVIRONMENT}" TIMEOUT 180)
    endif()
endfunction()
