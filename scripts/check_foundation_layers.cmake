# Fails when a folder of the foundation's base includes a folder above it. The order, lowest
# first; each folder may include itself and the folders before it:
#   util  config  log  text  db  params
# Above them all: the foundation's other folders (forms, progress, money, mail, widgets) and the
# project's other top folders. An include is found as the compiler finds it: a quoted one beside
# the including file first, then (quoted or angled) from the project root; one found in neither
# is a system header.
# Run as: cmake -DROOT=<foundation folder> -P check_foundation_layers.cmake
set(layers util config log text db params)

if(NOT ROOT)
    message(FATAL_ERROR "ROOT (the foundation folder) is not set")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
get_filename_component(project_root "${ROOT}" DIRECTORY)

set(broken "")
foreach(folder IN LISTS layers)
    list(FIND layers ${folder} rank)
    file(GLOB_RECURSE files "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
    foreach(file IN LISTS files)
        get_filename_component(file_dir "${file}" DIRECTORY)
        file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
        foreach(line IN LISTS lines)
            if(NOT line MATCHES "#[ \t]*include[ \t]*([\"<])([^\">]+)[\">]")
                continue()
            endif()
            set(form "${CMAKE_MATCH_1}")
            set(name "${CMAKE_MATCH_2}")
            set(found "")
            if(form STREQUAL "\"" AND EXISTS "${file_dir}/${name}")
                get_filename_component(found "${file_dir}/${name}" ABSOLUTE)
            elseif(EXISTS "${project_root}/${name}")
                get_filename_component(found "${project_root}/${name}" ABSOLUTE)
            endif()
            if(NOT found)
                continue()
            endif()
            file(RELATIVE_PATH in_root "${ROOT}" "${found}")
            if(in_root MATCHES "^\\.\\./")
                set(target "${in_root}")  # outside the foundation
                set(target_rank 99)
            else()
                string(REGEX REPLACE "/.*" "" target "${in_root}")
                list(FIND layers "${target}" target_rank)
                if(target_rank LESS 0)
                    set(target_rank 99)  # forms, progress, money, mail, widgets
                endif()
            endif()
            if(target_rank GREATER rank)
                file(RELATIVE_PATH shown "${ROOT}" "${file}")
                string(STRIP "${line}" line)
                string(APPEND broken "\n  foundation/${shown}: ${line} (${folder} is below ${target})")
            endif()
        endforeach()
    endforeach()
endforeach()

if(broken)
    message(FATAL_ERROR "The foundation's folders include folders above them "
                        "(order: util, config, log, text, db, params):${broken}")
endif()
