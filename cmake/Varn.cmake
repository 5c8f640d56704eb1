# Helpers that keep every module file down to its sources and dependencies.
#
# Each subsystem is two static libraries: <name>_logic (engines and managers:
# Qt Core, Network and Concurrent only, so an engine cannot include a widget)
# and <name> (pages, dialogs and widgets on top of its own logic). A subsystem
# links every subsystem that stands to its left in VARN_SUBSYSTEMS.

set(VARN_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# Sets the common compile options of one of our targets.
function(varn_target_defaults target)
    target_compile_options(${target} PRIVATE ${VARN_WARNINGS})
    target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_BYTEARRAY QT_USE_QSTRINGBUILDER
                                                 QT_DISABLE_DEPRECATED_BEFORE=0x050F00)
endfunction()

# The subsystems left of `name` in the declared order.
function(varn_subsystems_before name out)
    set(result "")
    foreach(s IN LISTS VARN_SUBSYSTEMS)
        if(s STREQUAL name)
            set(${out} ${result} PARENT_SCOPE)
            return()
        endif()
        list(APPEND result ${s})
    endforeach()
    message(FATAL_ERROR "unknown subsystem ${name}")
endfunction()

# varn_add_subsystem(<name> LOGIC <sources…> WIDGETS <sources…> [PLATFORM <bases…>]
#                    [LOGIC_LIBS <libs…>] [WIDGET_LIBS <libs…>])
# Creates varn_<name>_logic and varn_<name>. LOGIC_LIBS adds outside libraries
# (libcurl, zlib, Qt Gui for image work) to the logic library. Each PLATFORM
# base names a plain header <base>.h implemented by <base>_win.cpp on Windows
# and <base>_unix.cpp elsewhere; the chosen file joins the logic library.
function(varn_add_subsystem name)
    cmake_parse_arguments(ARG "" "" "LOGIC;WIDGETS;PLATFORM;LOGIC_LIBS;WIDGET_LIBS" ${ARGN})
    varn_subsystems_before(${name} left)

    set(platform_sources "")
    foreach(base IN LISTS ARG_PLATFORM)
        if(WIN32)
            list(APPEND platform_sources ${base}_win.cpp)
        else()
            list(APPEND platform_sources ${base}_unix.cpp)
        endif()
    endforeach()

    set(logic varn_${name}_logic)
    add_library(${logic} STATIC ${ARG_LOGIC} ${platform_sources})
    varn_target_defaults(${logic})
    target_include_directories(${logic} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${logic} PUBLIC Qt5::Core Qt5::Network Qt5::Concurrent ${ARG_LOGIC_LIBS})
    foreach(l IN LISTS left)
        target_link_libraries(${logic} PUBLIC varn_${l}_logic)
    endforeach()

    set(full varn_${name})
    add_library(${full} STATIC ${ARG_WIDGETS})
    set_target_properties(${full} PROPERTIES LINKER_LANGUAGE CXX)
    varn_target_defaults(${full})
    target_link_libraries(${full} PUBLIC ${logic} Qt5::Widgets Qt5::Gui ${ARG_WIDGET_LIBS})
    foreach(l IN LISTS left)
        target_link_libraries(${full} PUBLIC varn_${l})
    endforeach()
endfunction()

# varn_add_test(<name> SOURCES <sources…> LIBS <libs…> [XVFB])
# One small Qt Test executable, run by CTest headless with its own HOME and
# configuration folder so that no test touches the user's files. XVFB runs it
# on a virtual X display of its own (xvfb-run -a) where one can start, for tests
# that move the real pointer; elsewhere it runs offscreen like the others.
function(varn_add_test name)
    cmake_parse_arguments(ARG "XVFB" "" "SOURCES;LIBS;LABELS" ${ARGN})
    set(target test_${name})
    add_executable(${target} ${ARG_SOURCES})
    varn_target_defaults(${target})
    target_link_libraries(${target} PRIVATE Qt5::Test varn_test_support ${ARG_LIBS})
    set(platform offscreen)
    find_program(XVFB_RUN xvfb-run)
    if(ARG_XVFB AND XVFB_RUN)
        add_test(NAME ${name} COMMAND ${XVFB_RUN} -a $<TARGET_FILE:${target}>)
        set(platform xcb)
    else()
        add_test(NAME ${name} COMMAND ${target})
    endif()
    set(home ${CMAKE_BINARY_DIR}/test-home/${name})
    file(MAKE_DIRECTORY ${home})
    set_tests_properties(${name} PROPERTIES
        LABELS "${ARG_LABELS}"
        TIMEOUT 300
        ENVIRONMENT "QT_QPA_PLATFORM=${platform};HOME=${home};XDG_CONFIG_HOME=${home}/.config;XDG_CACHE_HOME=${home}/.cache;XDG_DATA_HOME=${home}/.local/share;DOSK_ENDPOINTS=;LC_ALL=C.UTF-8;VARN_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

# A second CTest entry of an existing test program, run on a virtual X display
# with OpenGL (scripts/gl-run); labelled gl, skipped where no display can start.
function(varn_add_gl_test name)
    cmake_parse_arguments(ARG "" "" "COMMAND" ${ARGN})
    add_test(NAME ${name} COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/gl-run ${ARG_COMMAND})
    set(home ${CMAKE_BINARY_DIR}/test-home/${name})
    file(MAKE_DIRECTORY ${home})
    set_tests_properties(${name} PROPERTIES
        LABELS gl
        SKIP_RETURN_CODE 77
        TIMEOUT 300
        ENVIRONMENT "HOME=${home};XDG_CONFIG_HOME=${home}/.config;XDG_CACHE_HOME=${home}/.cache;XDG_DATA_HOME=${home}/.local/share;DOSK_ENDPOINTS=;LC_ALL=C.UTF-8;VARN_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
