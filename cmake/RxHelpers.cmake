# Shared helpers of the build.

# rx_glob_sources(<var> <dir>...): every .cpp/.h/.ui/.qrc directly in the folders.
function(rx_glob_sources out)
    set(files)
    foreach(dir ${ARGN})
        file(GLOB found CONFIGURE_DEPENDS
            ${dir}/*.cpp ${dir}/*.h ${dir}/*.ui ${dir}/*.qrc)
        list(APPEND files ${found})
    endforeach()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

# rx_add_qtest(<name> SOURCES <files>... [LIBS <targets>...])
# A QtTest executable registered with CTest; widgets render offscreen.
function(rx_add_qtest name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt5::Test rxtestsupport ${T_LIBS})
    # Qt's headers are parsed once for all tests (see tests/support).
    if(TAVRO_PCH)
        target_precompile_headers(${name} REUSE_FROM rxtestsupport)
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${T_ENV}"
        TIMEOUT 300)
endfunction()

# rx_included_platform_headers(<var> <platform dir> <header>...): the headers
# of <platform dir> that the given headers include, directly or through
# each other, so an installed header finds everything it names.
function(rx_included_platform_headers out platform_dir)
    set(found)
    set(pending ${ARGN})
    while(pending)
        list(POP_FRONT pending header)
        file(STRINGS "${header}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line IN LISTS lines)
            if(NOT line MATCHES "\"([^\"]+)\"")
                continue()
            endif()
            set(candidate "${platform_dir}/${CMAKE_MATCH_1}")
            if(EXISTS "${candidate}")
                if(NOT candidate IN_LIST found)
                    list(APPEND found "${candidate}")
                    list(APPEND pending "${candidate}")
                endif()
            endif()
        endforeach()
    endwhile()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# rx_precompile_qt(<target> <header>...): the target's sources start from a
# precompiled header of the given Qt headers; parsing them is most of the
# compile time of a source here. Sources with options of their own (other
# visibility, optimisation, generated code) must be marked
# SKIP_PRECOMPILE_HEADERS: clang refuses a header built with other options.
function(rx_precompile_qt target)
    if(TAVRO_PCH)
        target_precompile_headers(${target} PRIVATE ${ARGN})
    endif()
endfunction()
