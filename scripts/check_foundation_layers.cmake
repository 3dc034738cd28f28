# Fails when a folder of the foundation's base includes a folder above it. The order, lowest
# first; each folder may include itself and the folders before it:
#   util  config  log  text  db  params
# Run as: cmake -DROOT=<foundation folder> -P check_foundation_layers.cmake
set(layers util config log text db params)

if(NOT ROOT)
    message(FATAL_ERROR "ROOT (the foundation folder) is not set")
endif()

set(broken "")
foreach(folder IN LISTS layers)
    list(FIND layers ${folder} rank)
    file(GLOB files "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
    foreach(file IN LISTS files)
        file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line IN LISTS lines)
            # "foundation/<folder>/..." or "../<folder>/..."
            if(line MATCHES "#[ \t]*include[ \t]*\"(foundation|\\.\\.)/([a-z_]+)/")
                set(target ${CMAKE_MATCH_2})
                list(FIND layers ${target} target_rank)
                if(target_rank GREATER rank)
                    file(RELATIVE_PATH shown "${ROOT}" "${file}")
                    string(STRIP "${line}" line)
                    string(APPEND broken "\n  foundation/${shown}: ${line} (${folder} is below ${target})")
                endif()
            endif()
        endforeach()
    endforeach()
endforeach()

if(broken)
    message(FATAL_ERROR "The foundation's folders include folders above them "
                        "(order: util, config, log, text, db, params):${broken}")
endif()
