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

# rx_add_qtest(<name> SOURCES <files>... [LIBS <targets>...] [ENV <var=value>...]
#              [INTERNAL])
# A QtTest executable registered with CTest; widgets render offscreen.
# INTERNAL: the test reaches the library's internal classes or a test seam
# (its own, or rxplatformcommon's: the keyring, MD5, the process starter, the
# path mappings), which only a build with RXWIDGETS_TEST_EXPORTS exports. Without that option it is not
# built, and CTest lists it as skipped with the reason; under TAVRO_CI, where
# every test must run, it fails instead.
function(rx_add_qtest name)
    cmake_parse_arguments(T "INTERNAL" "" "SOURCES;LIBS;ENV" ${ARGN})
    set(unbuilt FALSE)
    if(T_INTERNAL AND NOT RXWIDGETS_TEST_EXPORTS)
        set(unbuilt TRUE)
    endif()
    if(unbuilt)
        # Still a target, so the area's own settings for it hold.
        add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES})
    else()
        add_executable(${name} ${T_SOURCES})
    endif()
    target_link_libraries(${name} PRIVATE Qt5::Test rxtestsupport ${T_LIBS})
    # Qt's headers are parsed once for all tests (see tests/support).
    if(TAVRO_PCH)
        target_precompile_headers(${name} REUSE_FROM rxtestsupport)
    endif()
    if(unbuilt)
        add_test(NAME ${name} COMMAND sh -c
            "echo '${name} needs the internal classes of RXWidgets: configure with -DRXWIDGETS_TEST_EXPORTS=ON to build and run it'; [ -z \"\${TAVRO_CI:-}\" ] || exit 1; exit 77")
        set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
        return()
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

# rx_soapcpp2(HEADER <interface header> OUTPUT <file>... OPTIONS <option>...
#             [COMMENT <text>])
# Generates gSOAP code at build time. soapcpp2 prints its banner on every
# run; the wrapper shows its output only when it fails (warnings always).
find_program(SOAPCPP2 soapcpp2 REQUIRED)
set(RX_QUIET_TOOL ${CMAKE_CURRENT_LIST_DIR}/quiet.sh)
function(rx_soapcpp2)
    cmake_parse_arguments(S "" "HEADER;COMMENT" "OUTPUT;OPTIONS" ${ARGN})
    add_custom_command(
        OUTPUT ${S_OUTPUT}
        COMMAND sh ${RX_QUIET_TOOL} ${SOAPCPP2} ${S_OPTIONS} ${S_HEADER}
        DEPENDS ${S_HEADER} ${RX_QUIET_TOOL}
        COMMENT "soapcpp2: ${S_COMMENT}"
        VERBATIM)
endfunction()

# rx_packed_relocations(<target>): the dynamic loader's relative relocations
# of a target that loads at every start of the program, packed (DT_RELR):
# some 300 kB less resident for the program and its library. Only where the
# linker the build uses writes them for this C library (GNU ld 2.38 with
# glibc 2.36 on; not the LLVM linker of Debian 12, which leaves the option
# with a warning): the check links with the directory's link options, and a
# warning fails it.
include(CheckLinkerFlag)
function(rx_packed_relocations target)
    if(NOT DEFINED CACHE{RX_LINKER_PACKS_RELOCATIONS})
        get_directory_property(options LINK_OPTIONS)
        set(CMAKE_REQUIRED_QUIET ON)
        check_linker_flag(C "${options};LINKER:--fatal-warnings,-z,pack-relative-relocs" RX_LINKER_PACKS_RELOCATIONS)
    endif()
    if(RX_LINKER_PACKS_RELOCATIONS)
        target_link_options(${target} PRIVATE "LINKER:-z,pack-relative-relocs")
    endif()
endfunction()

# rx_rcc_options(<var>): rcc's options for the resources unpacked at every
# start (cmake/RccCompression.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/RccCompression.cmake)

# rx_keeps_soap_replies(<test>...): the tests' reply servers keep every reply
# they serve in SOAP_REPLY_LOG (tests/soap/soapreplyserver.cpp), which the
# folder's clearing test empties first; tst_soapdifferential, which requires
# the fixture soap_replies, then reads each of them both ways.
set(SOAP_REPLY_LOG ${CMAKE_BINARY_DIR}/soap-replies)
function(rx_keeps_soap_replies)
    foreach(t ${ARGN})
        set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT "TAVRO_SOAP_REPLY_LOG=${SOAP_REPLY_LOG}")
        set_property(TEST ${t} APPEND PROPERTY FIXTURES_SETUP soap_replies)
        set_property(TEST ${t} APPEND PROPERTY FIXTURES_REQUIRED soap_replies_clean)
    endforeach()
endfunction()
