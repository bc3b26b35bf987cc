# SPDX-License-Identifier: MIT
# The layering check on a scratch tree: each kind of breach is named with its file and
# rule, allowed includes pass, and a tree without breaches passes.
#
#   cmake -DCHECKER=<check_layers.cmake> -DSCRATCH=<empty folder> -P check_layers_test.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${SCRATCH}")
function(put path text)
    file(WRITE "${SCRATCH}/${path}" "${text}\n")
endfunction()

# Allowed: a core below, the shared ui base, any ui from app/ui, a system header.
put(device/good.cpp "#include \"link/ox_prot.h\"\n#include <vector>")
put(views/ui/good.cpp "#include \"device/ui/view_frame.h\"\n#include <QWidget>")
put(app/ui/good.cpp "#include \"views/ui/io_page.h\"\n#include \"config/ui/config_page.h\"")
put(config/CMakeLists.txt "add_library(ryvorn_config STATIC a.cpp)\ntarget_link_libraries(ryvorn_config PUBLIC ryvorn_device)")
put(device/CMakeLists.txt "add_library(ryvorn_device STATIC b.cpp)")

function(run expect_failure)
    execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${SCRATCH} -P "${CHECKER}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(OUTPUT "${out}${err}" PARENT_SCOPE)
    if(expect_failure AND result EQUAL 0)
        message(FATAL_ERROR "the check passed a tree with breaches:\n${out}${err}")
    elseif(NOT expect_failure AND NOT result EQUAL 0)
        message(FATAL_ERROR "the check failed a tree without breaches:\n${out}${err}")
    endif()
endfunction()

run(FALSE)

put(base/bad_qt.h "#include <QString>")
put(views/bad_peer.cpp "#include \"config/config_tree.h\"")
put(config/ui/bad_sibling.cpp "#include \"views/ui/io_page.h\"")
put(views/CMakeLists.txt "add_library(ryvorn_views STATIC c.cpp)\ntarget_link_libraries(ryvorn_views\n    PUBLIC ryvorn_device ryvorn_config)")
run(TRUE)

set(expected
    "layering: base/bad_qt.h includes <QString>: base is a core folder and includes no Qt header"
    "layering: views/bad_peer.cpp includes \"config/config_tree.h\": views may use base, link, device, views"
    "layering: config/ui/bad_sibling.cpp includes \"views/ui/io_page.h\": config/ui may use base, link, device, config, link/ui, device/ui, config/ui"
    "layering: views/CMakeLists.txt links ryvorn_views against ryvorn_config (config): views may use base, link, device, views"
    "layering: 4 breach(es) of the layers")
foreach(line IN LISTS expected)
    string(FIND "${OUTPUT}" "${line}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "missing from the check's report: ${line}\nreport:\n${OUTPUT}")
    endif()
endforeach()
if(OUTPUT MATCHES "good")
    message(FATAL_ERROR "an allowed include was reported:\n${OUTPUT}")
endif()
message(STATUS "layering check: every breach named, allowed includes pass")
