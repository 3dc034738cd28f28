# The foundation's folder-order check over small trees, one include line each: every form of an
# upward include fails the check, includes downward, beside and of system headers pass.
# Run as: cmake -DSCRIPT=<check script> -DWORK=<scratch folder> -P check_foundation_layers_test.cmake
if(NOT SCRIPT OR NOT WORK)
    message(FATAL_ERROR "SCRIPT and WORK must be set")
endif()

set(headers foundation/util/x.h foundation/config/ini_config.h foundation/log/log_files.h
    foundation/text/translation.h foundation/db/query.h foundation/params/code_tables.h
    foundation/money/tax.h foundation/widgets/grid.h server/host/main.h)

set(failures "")
set(case_number 0)

# file: where the include line goes, under the tree's root; expect: PASS or FAIL.
function(check_case file line expect)
    math(EXPR n "${case_number} + 1")
    set(case_number ${n} PARENT_SCOPE)
    set(tree "${WORK}/case_${n}")
    file(REMOVE_RECURSE "${tree}")
    foreach(header IN LISTS headers)
        file(WRITE "${tree}/${header}" "#pragma once\n")
    endforeach()
    file(WRITE "${tree}/${file}" "// case\n${line}\n")
    execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${tree}/foundation -P ${SCRIPT}
                    RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
    if(result EQUAL 0)
        set(got PASS)
    else()
        set(got FAIL)
    endif()
    if(NOT got STREQUAL expect)
        set(failures "${failures}\n  ${file}: ${line} -> ${got}, expected ${expect}" PARENT_SCOPE)
    endif()
endfunction()

# Upward, in each form.
check_case(foundation/util/a.cpp "#include \"foundation/db/query.h\"" FAIL)
check_case(foundation/util/a.cpp "#include \"../log/log_files.h\"" FAIL)
check_case(foundation/util/a.cpp "#include <foundation/config/ini_config.h>" FAIL)
check_case(foundation/config/a.cpp "  #  include \"foundation/log/log_files.h\"" FAIL)
check_case(foundation/db/a.h "#include\"foundation/params/code_tables.h\"" FAIL)
check_case(foundation/util/deeper/a.h "#include \"foundation/text/translation.h\"" FAIL)
# The foundation's other folders and the project's other libraries stand above the base.
check_case(foundation/params/a.cpp "#include \"foundation/widgets/grid.h\"" FAIL)
check_case(foundation/log/a.cpp "#include \"../money/tax.h\"" FAIL)
check_case(foundation/db/a.h "#include \"server/host/main.h\"" FAIL)
check_case(foundation/util/a.cpp "#include \"../../server/host/main.h\"" FAIL)

# Downward, beside, system headers, and folders outside the base.
check_case(foundation/params/a.cpp "#include \"foundation/db/query.h\"" PASS)
check_case(foundation/params/a.cpp "#include \"../util/x.h\"" PASS)
check_case(foundation/params/a.cpp "#include <foundation/text/translation.h>" PASS)
check_case(foundation/params/a.cpp "#include \"code_tables.h\"" PASS)
check_case(foundation/util/a.cpp "#include \"x.h\"" PASS)
check_case(foundation/util/a.cpp "#include <QString>" PASS)
check_case(foundation/util/a.cpp "#include <vector>" PASS)
check_case(foundation/money/a.cpp "#include \"foundation/widgets/grid.h\"" PASS)

if(failures)
    message(FATAL_ERROR "The folder-order check decided wrongly:${failures}")
endif()
