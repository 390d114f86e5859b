# One static library per subsystem folder. Sources are picked up by glob so that a
# new file in a subsystem needs no edit here; CONFIGURE_DEPENDS re-runs the glob on build.
# A subsystem without sources yet is an interface library, so dependants still link.
function(markora_add_library name folder)
    cmake_parse_arguments(ARG "" "" "DEPENDS;EXCLUDE" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        "${folder}/*.cpp" "${folder}/*.h")
    foreach(pattern IN LISTS ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "${pattern}")
    endforeach()
    set(cpp_sources ${sources})
    list(FILTER cpp_sources INCLUDE REGEX "\\.cpp$")
    if(cpp_sources)
        add_library(${name} STATIC ${sources})
        set(scope PUBLIC)
    else()
        add_library(${name} INTERFACE)
        set(scope INTERFACE)
    endif()
    target_include_directories(${name} ${scope} "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} ${scope} ${ARG_DEPENDS})
endfunction()
