# cmake -DHELPERS=<cmake/RccCompression.cmake> -DRCC=<rcc> -DWORK=<dir> -P rcc_compression.cmake
# The configure step's probe finds zstd in this Qt's rcc, and finds none in
# an rcc of a Qt built without it (a stand-in that refuses the algorithm as
# such an rcc does), so the build keeps rcc's default there.
include(${HELPERS})
file(REMOVE_RECURSE ${WORK})
rx_rcc_supports_zstd(found ${RCC} ${WORK}/real)
if(NOT found)
    message(FATAL_ERROR "${RCC} compresses with zstd, the probe found no zstd")
endif()
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/rcc-without-zstd "#!/bin/sh
for a; do [ \"$a\" = zstd ] && { echo \"Unknown compression algorithm 'zstd'\" >&2; exit 1; }; done
exec '${RCC}' \"$@\"
")
file(CHMOD ${WORK}/rcc-without-zstd PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
rx_rcc_supports_zstd(found ${WORK}/rcc-without-zstd ${WORK}/without)
if(found)
    message(FATAL_ERROR "the probe took zstd from an rcc without it")
endif()
file(REMOVE_RECURSE ${WORK})
