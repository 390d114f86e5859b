# One static library per behaviour folder. Sources are picked up by glob so that a new file
# needs no edit here; CONFIGURE_DEPENDS re-runs the glob on build.
#
#   markora_add_library(NAME FOLDER [LOGIC base…] [LOGIC_DEPENDS lib…] [DEPENDS lib…]
#                       [EXCLUDE regex…])
#
# LOGIC names the files (without extension) that are pure logic: they go to NAME_logic,
# which links only LOGIC_DEPENDS (Qt Core and Gui at most, never Widgets), so that the unit
# tests link them without a display. The rest, if any, is NAME, which links NAME_logic.
# A folder without any rest is NAME alone, built from its logic.
function(markora_add_library name folder)
    cmake_parse_arguments(ARG "" "" "DEPENDS;EXCLUDE;LOGIC;LOGIC_DEPENDS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        "${folder}/*.cpp" "${folder}/*.h")
    foreach(pattern IN LISTS ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "${pattern}")
    endforeach()
    if(ARG_LOGIC)
        set(logic_sources)
        foreach(base IN LISTS ARG_LOGIC)
            set(found FALSE)
            foreach(extension h cpp)
                set(file "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/${base}.${extension}")
                if(EXISTS "${file}")
                    list(APPEND logic_sources "${file}")
                    set(found TRUE)
                endif()
            endforeach()
            if(NOT found)
                message(FATAL_ERROR "${folder}/${base}: no such logic file")
            endif()
        endforeach()
        list(REMOVE_ITEM sources ${logic_sources})
        add_library(${name}_logic STATIC ${logic_sources})
        target_include_directories(${name}_logic PUBLIC "${PROJECT_SOURCE_DIR}/src")
        target_link_libraries(${name}_logic PUBLIC ${ARG_LOGIC_DEPENDS})
        list(APPEND ARG_DEPENDS ${name}_logic)
    endif()
    if(sources)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
        target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
    else()
        add_library(${name} INTERFACE)
        target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
    endif()
endfunction()
