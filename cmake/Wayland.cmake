# Native Wayland support: the layer-shell path of the overlay and the Wayland test tools.
# Built only when its Debian packages are present (MARKORA_WAYLAND=AUTO), so an X11-only
# machine still builds; MARKORA_WAYLAND=ON makes anything missing an error.
#
# Layer surfaces come from KDE's LayerShellQt where the release ships it for Qt 6 (Debian 13
# and later: liblayershellqtinterface-dev), which follows Qt's private Wayland API release by
# release (MARKORA_LAYER_SHELL_QT is then ON). Elsewhere (Debian 12) our own shell integration
# does it, and it needs QtWaylandClient's private headers. Debian 13 and later ship them
# (qt6-wayland-private-dev); Debian 12 does not, so there four of them come from the
# qt6-wayland source package of exactly the installed version, fetched at configure time
# into the build folder and never kept in the repository; apt-get reads a private deb-src
# list derived from the system's own sources. The XML of the wlr protocols (layer shell,
# virtual pointer, screencopy) is in no package of its own: Debian ships the upstream set
# inside the Rust crate of the wlr protocols, so configure downloads that one binary package
# (without its dependencies, which it does not need) and unpacks it into the build folder.
# Either way apt-get checks what it downloads against the signed archive indexes.

set(MARKORA_WAYLAND AUTO CACHE STRING "Build native Wayland support: AUTO, ON or OFF")
set_property(CACHE MARKORA_WAYLAND PROPERTY STRINGS AUTO ON OFF)
set(MARKORA_HAS_WAYLAND OFF)
set(MARKORA_LAYER_SHELL_QT OFF)

function(markora_wayland_unavailable reason)
    if(MARKORA_WAYLAND STREQUAL "ON")
        message(FATAL_ERROR "Wayland support was asked for (MARKORA_WAYLAND=ON) but ${reason}")
    endif()
    message(STATUS "Wayland support: off (${reason}); Markora runs through Xwayland")
endfunction()

# Unpacks the Debian source package `spec` (name or name=version) below `destination`
# unless an earlier run did; sets `out_dir` to the unpacked tree, empty on failure.
function(markora_debian_source spec tree_glob destination out_dir)
    file(GLOB existing LIST_DIRECTORIES true "${destination}/${tree_glob}")
    if(existing)
        list(GET existing 0 tree)
        set(${out_dir} "${tree}" PARENT_SCOPE)
        return()
    endif()
    set(apt "${destination}/apt")
    file(MAKE_DIRECTORY "${apt}/sources" "${apt}/lists/partial" "${apt}/cache/archives/partial")
    # deb-src entries for every "deb" source the system uses, in both list formats.
    file(GLOB system_lists /etc/apt/sources.list /etc/apt/sources.list.d/*.list)
    file(GLOB system_deb822 /etc/apt/sources.list.d/*.sources)
    set(one_line "")
    foreach(list_file IN LISTS system_lists)
        file(STRINGS "${list_file}" lines REGEX "^[ \t]*deb[ \t]")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^[ \t]*deb[ \t]" "deb-src " line "${line}")
            string(APPEND one_line "${line}\n")
        endforeach()
    endforeach()
    file(WRITE "${apt}/sources/system.list" "${one_line}")
    foreach(deb822 IN LISTS system_deb822)
        get_filename_component(name "${deb822}" NAME)
        file(READ "${deb822}" text)
        string(REGEX REPLACE "Types:[ \t]*deb[^\n]*" "Types: deb-src" text "${text}")
        file(WRITE "${apt}/sources/${name}" "${text}")
    endforeach()
    set(options
        -o "Dir::Etc::SourceList=${apt}/sources/system.list"
        -o "Dir::Etc::SourceParts=${apt}/sources"
        -o "Dir::State::Lists=${apt}/lists"
        -o "Dir::Cache=${apt}/cache"
        -o "APT::Sandbox::User=root"
        -o "Debug::NoLocking=1")
    message(STATUS "Fetching the Debian source package ${spec}")
    execute_process(COMMAND apt-get ${options} -qq update
        RESULT_VARIABLE update_result OUTPUT_QUIET ERROR_VARIABLE update_error)
    execute_process(COMMAND apt-get ${options} -qq source "${spec}"
        WORKING_DIRECTORY "${destination}"
        RESULT_VARIABLE source_result OUTPUT_QUIET ERROR_VARIABLE source_error)
    file(GLOB unpacked LIST_DIRECTORIES true "${destination}/${tree_glob}")
    if(NOT source_result EQUAL 0 OR NOT unpacked)
        message(WARNING "Could not fetch the Debian source package ${spec}: "
            "${update_error}${source_error}")
        set(${out_dir} "" PARENT_SCOPE)
        return()
    endif()
    list(GET unpacked 0 tree)
    set(${out_dir} "${tree}" PARENT_SCOPE)
endfunction()

# Unpacks the first of the binary `packages` that the archive offers into `destination`
# unless an earlier run did, and sets `out_dir` to the folder in it that holds `file_name`;
# empty on failure.
function(markora_debian_package_folder packages file_name destination out_dir)
    file(GLOB_RECURSE found "${destination}/unpacked/${file_name}")
    if(NOT found)
        file(MAKE_DIRECTORY "${destination}/downloads")
        foreach(package IN LISTS packages)
            message(STATUS "Fetching the Debian package ${package}")
            file(GLOB stale "${destination}/downloads/*.deb")
            if(stale)
                file(REMOVE ${stale})
            endif()
            execute_process(COMMAND apt-get -qq -o APT::Sandbox::User=root download "${package}"
                WORKING_DIRECTORY "${destination}/downloads"
                RESULT_VARIABLE download_result OUTPUT_QUIET ERROR_VARIABLE download_error)
            file(GLOB deb "${destination}/downloads/*.deb")
            if(download_result EQUAL 0 AND deb)
                file(MAKE_DIRECTORY "${destination}/unpacked/${package}")
                execute_process(COMMAND dpkg-deb -x "${deb}" "${destination}/unpacked/${package}"
                    RESULT_VARIABLE unpack_result)
                file(GLOB_RECURSE found "${destination}/unpacked/${file_name}")
                if(unpack_result EQUAL 0 AND found)
                    break()
                endif()
            endif()
            string(APPEND failures "${package}: ${download_error}")
        endforeach()
    endif()
    if(NOT found)
        message(WARNING "None of ${packages} could be fetched with ${file_name} in it: ${failures}")
        set(${out_dir} "" PARENT_SCOPE)
        return()
    endif()
    list(GET found 0 first)
    get_filename_component(folder "${first}" DIRECTORY)
    set(${out_dir} "${folder}" PARENT_SCOPE)
endfunction()

if(NOT MARKORA_WAYLAND STREQUAL "OFF")
    pkg_check_modules(WAYLAND_CLIENT IMPORTED_TARGET wayland-client)
    pkg_check_modules(WAYLAND_PROTOCOLS wayland-protocols)
    find_program(WAYLAND_SCANNER wayland-scanner)
    find_package(Qt6 COMPONENTS WaylandClient QUIET)
    find_program(APT_GET apt-get)
    if(NOT WAYLAND_CLIENT_FOUND OR NOT WAYLAND_SCANNER OR NOT WAYLAND_PROTOCOLS_FOUND)
        markora_wayland_unavailable(
            "libwayland-dev, libwayland-bin or wayland-protocols is missing")
    elseif(NOT Qt6WaylandClient_FOUND)
        markora_wayland_unavailable("qt6-wayland-dev is missing")
    elseif(NOT EXISTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_HEADERS}/QtCore/${Qt6_VERSION}/QtCore/private/qglobal_p.h")
        markora_wayland_unavailable("qt6-base-private-dev is missing")
    elseif(NOT APT_GET)
        markora_wayland_unavailable("apt-get is not available to fetch the protocols and headers")
    else()
        set(sources_dir "${PROJECT_BINARY_DIR}/debian-sources")
        file(MAKE_DIRECTORY "${sources_dir}")
        # Qt 6.9 and later find private modules only when asked; earlier ones with the module.
        # Qt 6.10 then warns that private headers tie a build to the Qt it was built with:
        # that is known here, and a warning on every configure would hide new ones.
        set(QT_NO_PRIVATE_MODULE_WARNING ON)
        find_package(Qt6 COMPONENTS GuiPrivate QUIET)
        # LayerShellQt 5 is for Qt 5 and does not count.
        find_package(LayerShellQt 6 QUIET)
        if(NOT TARGET LayerShellQt::Interface)
            find_package(Qt6 COMPONENTS WaylandClientPrivate QUIET)
        endif()
        set(packaged_private_headers
            "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_HEADERS}/QtWaylandClient/${Qt6WaylandClient_VERSION}/QtWaylandClient/private")
        set(qt_wayland_tree "")
        if(TARGET LayerShellQt::Interface)
            set(MARKORA_LAYER_SHELL_QT ON)
        elseif(TARGET Qt6::WaylandClientPrivate
           AND EXISTS "${packaged_private_headers}/qwaylandshellintegration_p.h")
            set(qt_wayland_private_packaged ON)
        else()
            set(qt_wayland_private_packaged OFF)
            execute_process(COMMAND dpkg-query -W -f=\${Version} libqt6waylandclient6
                OUTPUT_VARIABLE qt_wayland_deb_version RESULT_VARIABLE dpkg_result)
            if(dpkg_result EQUAL 0 AND NOT qt_wayland_deb_version STREQUAL "")
                markora_debian_source("qt6-wayland=${qt_wayland_deb_version}" "qt6-wayland-*"
                    "${sources_dir}" qt_wayland_tree)
            endif()
        endif()
        # Debian 13 and later name the crate on its own; Debian 12 has it in the general one.
        markora_debian_package_folder(
            "librust-wayland-protocols-wlr-dev;librust-wayland-protocols-dev"
            "wlr-layer-shell-unstable-v1.xml" "${sources_dir}" wlr_protocols_dir)
        if(NOT MARKORA_LAYER_SHELL_QT AND NOT qt_wayland_private_packaged AND NOT qt_wayland_tree)
            markora_wayland_unavailable(
                "the qt6-wayland source package of the installed version could not be fetched")
        elseif(NOT wlr_protocols_dir)
            markora_wayland_unavailable("the package with the wlr protocols could not be fetched")
        elseif(MARKORA_LAYER_SHELL_QT)
            set(layer_shell_source "LayerShellQt ${LayerShellQt_VERSION}")
        else()
            add_library(markora_qtwaylandclient_private INTERFACE)
            if(qt_wayland_private_packaged)
                target_link_libraries(markora_qtwaylandclient_private INTERFACE
                    Qt6::WaylandClientPrivate)
                set(headers_source "qt6-wayland-private-dev")
            else()
                string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+$" headers_version "${qt_wayland_tree}")
                if(NOT headers_version VERSION_EQUAL Qt6_VERSION
                   OR NOT headers_version VERSION_EQUAL Qt6WaylandClient_VERSION)
                    message(FATAL_ERROR "The QtWaylandClient private headers in ${qt_wayland_tree} "
                        "are from Qt ${headers_version}, but this build uses Qt ${Qt6_VERSION} "
                        "(QtWaylandClient ${Qt6WaylandClient_VERSION}). Private headers only fit "
                        "the exact version they come from: delete ${sources_dir} and configure "
                        "again, or configure with -DMARKORA_WAYLAND=OFF.")
                endif()
                # The four headers, laid out as their own includes expect them.
                set(private_dir
                    "${PROJECT_BINARY_DIR}/qtwaylandclient-private/QtWaylandClient/private")
                foreach(header IN ITEMS qwaylandshellsurface_p.h
                        shellintegration/qwaylandshellintegration_p.h
                        shellintegration/qwaylandshellintegrationplugin_p.h
                        shellintegration/qwaylandclientshellapi_p.h)
                    get_filename_component(name "${header}" NAME)
                    configure_file("${qt_wayland_tree}/src/client/${header}"
                        "${private_dir}/${name}" COPYONLY)
                endforeach()
                target_include_directories(markora_qtwaylandclient_private SYSTEM INTERFACE
                    "${PROJECT_BINARY_DIR}/qtwaylandclient-private")
                set(headers_source "the qt6-wayland ${headers_version} source package")
            endif()
            target_link_libraries(markora_qtwaylandclient_private INTERFACE
                Qt6::WaylandClient Qt6::CorePrivate Qt6::GuiPrivate)
            set(layer_shell_source
                "our shell integration, QtWaylandClient private headers from ${headers_source}")
        endif()
        if(MARKORA_LAYER_SHELL_QT OR TARGET markora_qtwaylandclient_private)
            set(MARKORA_WLR_PROTOCOLS "${wlr_protocols_dir}")
            pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
            set(MARKORA_HAS_WAYLAND ON)
            # wayland-scanner writes C.
            enable_language(C)
            message(STATUS "Wayland support: on (layer surfaces through ${layer_shell_source})")
        endif()
    endif()
endif()

# Generates the C client code and header of a Wayland protocol into `target`.
function(markora_wayland_protocol target xml)
    get_filename_component(base "${xml}" NAME_WE)
    set(out "${CMAKE_CURRENT_BINARY_DIR}/wayland-protocols")
    file(MAKE_DIRECTORY "${out}")
    add_custom_command(OUTPUT "${out}/${base}-client-protocol.h"
        COMMAND "${WAYLAND_SCANNER}" client-header "${xml}" "${out}/${base}-client-protocol.h"
        DEPENDS "${xml}" VERBATIM)
    add_custom_command(OUTPUT "${out}/${base}-protocol.c"
        COMMAND "${WAYLAND_SCANNER}" private-code "${xml}" "${out}/${base}-protocol.c"
        DEPENDS "${xml}" VERBATIM)
    target_sources(${target} PRIVATE "${out}/${base}-client-protocol.h" "${out}/${base}-protocol.c")
    target_include_directories(${target} PUBLIC "${out}")
endfunction()
