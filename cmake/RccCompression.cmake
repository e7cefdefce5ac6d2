# rx_rcc_supports_zstd(<var> <rcc> <work dir>): whether this rcc compresses
# with zstd (a Qt may be built without it): true when it builds a tiny
# resource file so in <work dir>. Runs at configure time, also in script mode.
function(rx_rcc_supports_zstd out rcc dir)
    file(MAKE_DIRECTORY ${dir})
    string(REPEAT "Embedded resources are read at every start of the program.\n" 20 text)
    file(WRITE ${dir}/probe.txt "${text}")
    file(WRITE ${dir}/probe.qrc "<RCC><qresource prefix=\"/\"><file>probe.txt</file></qresource></RCC>\n")
    file(REMOVE ${dir}/probe.cpp)
    execute_process(COMMAND ${rcc} --compress-algo zstd --name probe -o probe.cpp probe.qrc
        WORKING_DIRECTORY ${dir} RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
    if(result EQUAL 0 AND EXISTS ${dir}/probe.cpp)
        set(${out} TRUE PARENT_SCOPE)
    else()
        set(${out} FALSE PARENT_SCOPE)
    endif()
endfunction()

# rx_rcc_options(<var>): rcc's options for the resources unpacked at every
# start: zstd, which unpacks them several times faster than rcc's zlib
# default, where this Qt's rcc has it; otherwise none.
function(rx_rcc_options out)
    get_target_property(rcc Qt5::rcc IMPORTED_LOCATION)
    if(NOT "${RX_RCC_ZSTD_OF}" STREQUAL "${rcc}")
        rx_rcc_supports_zstd(zstd ${rcc} ${CMAKE_BINARY_DIR}/CMakeFiles/rx_rcc_probe)
        if(NOT zstd)
            message(STATUS "${rcc} has no zstd: the embedded resources keep its default compression")
        endif()
        set(RX_RCC_ZSTD ${zstd} CACHE INTERNAL "rcc compresses with zstd")
        set(RX_RCC_ZSTD_OF ${rcc} CACHE INTERNAL "the rcc RX_RCC_ZSTD was found for")
    endif()
    if(RX_RCC_ZSTD)
        set(${out} --compress-algo zstd PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
    endif()
endfunction()
