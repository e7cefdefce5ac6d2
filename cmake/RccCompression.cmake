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
