# cmake -DLINKS=<trace lines> -DROOT=<source root> -DFROM=<target> -DTO=<target> -P link_route.cmake
# Where a dependency the file API gives no place for was made: CMake names
# none for one a target takes through an interface library. LINKS holds the
# target_link_libraries and add_dependencies lines of the configure's trace
# (--trace-expand --trace-format=json-v1); the shortest chain of those calls
# from FROM to TO is printed as
#   <file>:<line> <command>[, through <name> at <file>:<line>]...
# the first call being the one FROM's own link was made in. Nothing when no
# chain of calls leads there.
cmake_minimum_required(VERSION 3.25)
file(STRINGS ${LINKS} calls)
set(nodes "")
foreach(call IN LISTS calls)
    string(JSON cmd GET "${call}" cmd)
    string(JSON file GET "${call}" file)
    string(JSON line GET "${call}" line)
    string(JSON nargs LENGTH "${call}" args)
    if(nargs LESS 2)
        continue()
    endif()
    file(RELATIVE_PATH file "${ROOT}" "${file}")
    string(JSON from GET "${call}" args 0)
    string(MD5 key "${from}")
    math(EXPR last "${nargs} - 1")
    foreach(i RANGE 1 ${last})
        string(JSON item GET "${call}" args ${i})
        # A generator expression's target: what its last argument names.
        string(REGEX REPLACE "\\$<[A-Za-z_]+:" "" item "${item}")
        string(REPLACE ">" "" item "${item}")
        if(item MATCHES "^(PUBLIC|PRIVATE|INTERFACE|LINK_PUBLIC|LINK_PRIVATE|LINK_INTERFACE_LIBRARIES|debug|optimized|general)$"
           OR NOT item MATCHES "^[A-Za-z0-9_.+:-]+$")
            continue()
        endif()
        list(APPEND edges_${key} "${item}|${file}:${line} ${cmd}")
    endforeach()
endforeach()

# Breadth first, so the chain is a shortest one.
string(MD5 key "${FROM}")
set(route_${key} "")
set(seen ${FROM})
set(queue ${FROM})
while(queue)
    list(POP_FRONT queue node)
    string(MD5 key "${node}")
    foreach(edge IN LISTS edges_${key})
        string(REPLACE "|" ";" edge "${edge}")
        list(GET edge 0 next)
        list(GET edge 1 where)
        if(next IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${next})
        string(MD5 nextkey "${next}")
        if(route_${key} STREQUAL "")
            set(route_${nextkey} "${where}")
        else()
            # The later calls go after the first, by their place alone.
            string(REGEX REPLACE " .*" "" place "${where}")
            set(route_${nextkey} "${route_${key}}, through ${node} at ${place}")
        endif()
        if(next STREQUAL TO)
            execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${route_${nextkey}}")
            return()
        endif()
        list(APPEND queue ${next})
    endforeach()
endwhile()
