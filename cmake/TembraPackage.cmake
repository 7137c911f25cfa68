# Tembra installed like any program, and the Debian package made from that installation by CPack
# (tools/package-tembra.sh). Under the prefix (/usr in the package): the app as bin/tembra and every command-line
# tool beside it, the plugin bundles in the folders hosts search (lib/vst3, lib/lv2), and in share the desktop
# entry, the icons, the AppStream data, a manual page per command, the copyright file and the changelog.

set(TEMBRA_PACKAGE_SOURCES ${CMAKE_SOURCE_DIR}/resources/package)
set(TEMBRA_PACKAGE_STAGING ${CMAKE_BINARY_DIR}/package)
set(TEMBRA_APP_ID app.tembra.Tembra)
set(TEMBRA_MAINTAINER "The Tembra developers <packages@tembra.app>")

# Debian orders 1.0.2~beta before 1.0.2, as a pre-release should be; a hyphen would mean a Debian revision.
string(REPLACE "-" "~" TEMBRA_DEBIAN_VERSION "${TEMBRA_VERSION}")
# Stamps follow SOURCE_DATE_EPOCH when it is set, so the same source can make the same package again.
string(TIMESTAMP TEMBRA_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP TEMBRA_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

set(TEMBRA_COMMANDS tembra ${TEMBRA_COMMAND_LINE_TOOLS})
set(TEMBRA_PROVIDED_BINARIES "")
foreach(command IN LISTS TEMBRA_COMMANDS)
    string(APPEND TEMBRA_PROVIDED_BINARIES "    <binary>${command}</binary>\n")
endforeach()
string(REGEX REPLACE "\n$" "" TEMBRA_PROVIDED_BINARIES "${TEMBRA_PROVIDED_BINARIES}")

# Manual pages and the changelog are installed gzip-compressed, without a time stamp in the gzip header.
set(TEMBRA_PACKAGE_FILES "")
function(tembra_gzip_file source target)
    add_custom_command(OUTPUT ${target}
        COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${source} ${target}
        DEPENDS ${source}
        VERBATIM)
    set(TEMBRA_PACKAGE_FILES ${TEMBRA_PACKAGE_FILES} ${target} PARENT_SCOPE)
endfunction()

foreach(command IN LISTS TEMBRA_COMMANDS)
    set(page ${TEMBRA_PACKAGE_SOURCES}/man/${command}.1)
    if(NOT EXISTS ${page})
        message(FATAL_ERROR "${command} is installed but has no manual page: write ${page}")
    endif()
    configure_file(${page} ${TEMBRA_PACKAGE_STAGING}/man/${command}.1 @ONLY)
    tembra_gzip_file(${TEMBRA_PACKAGE_STAGING}/man/${command}.1 ${TEMBRA_PACKAGE_STAGING}/man/${command}.1.gz)
endforeach()
configure_file(${TEMBRA_PACKAGE_SOURCES}/changelog ${TEMBRA_PACKAGE_STAGING}/changelog @ONLY)
tembra_gzip_file(${TEMBRA_PACKAGE_STAGING}/changelog ${TEMBRA_PACKAGE_STAGING}/changelog.gz)
configure_file(${TEMBRA_PACKAGE_SOURCES}/${TEMBRA_APP_ID}.metainfo.xml
    ${TEMBRA_PACKAGE_STAGING}/${TEMBRA_APP_ID}.metainfo.xml @ONLY)
add_custom_target(tembra_package_files ALL DEPENDS ${TEMBRA_PACKAGE_FILES})

# The app: its target keeps the name Tembra (build/Tembra); installed, it is typed as a command, so lower case.
install(PROGRAMS $<TARGET_FILE:Tembra> DESTINATION bin RENAME tembra)
# install(PROGRAMS) is never stripped by CMake itself; do what install(TARGETS) does for the others.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/tembra\"
                        RESULT_VARIABLE stripped)
        if(NOT stripped EQUAL 0)
            message(FATAL_ERROR \"could not strip bin/tembra\")
        endif()
    endif()")

foreach(tool IN LISTS TEMBRA_COMMAND_LINE_TOOLS)
    if(NOT TARGET ${tool})
        message(FATAL_ERROR "${tool} is listed in TEMBRA_COMMAND_LINE_TOOLS but nothing builds it")
    endif()
    install(TARGETS ${tool} RUNTIME DESTINATION bin)
endforeach()
foreach(command IN LISTS TEMBRA_COMMANDS)
    install(FILES ${TEMBRA_PACKAGE_STAGING}/man/${command}.1.gz DESTINATION share/man/man1)
endforeach()

# The plugin bundles as the build lays them out; their libraries go through install(TARGETS) so they are stripped.
install(DIRECTORY ${TEMBRA_VST3_BUNDLE} DESTINATION lib/vst3 PATTERN "*.so" EXCLUDE)
install(TARGETS TembraPlugin_VST3 LIBRARY DESTINATION lib/vst3/Tembra.vst3/Contents/x86_64-linux)
install(DIRECTORY ${TEMBRA_LV2_BUNDLE} DESTINATION lib/lv2 PATTERN "*.so" EXCLUDE)
install(TARGETS TembraPlugin_LV2 LIBRARY DESTINATION lib/lv2/Tembra.lv2)

install(FILES ${TEMBRA_PACKAGE_SOURCES}/${TEMBRA_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${TEMBRA_PACKAGE_STAGING}/${TEMBRA_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${TEMBRA_PACKAGE_SOURCES}/icons/tembra.svg DESTINATION share/icons/hicolor/scalable/apps)
foreach(size 48 128 256)
    install(FILES ${TEMBRA_PACKAGE_SOURCES}/icons/tembra-${size}.png
        DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME tembra.png)
endforeach()
install(FILES ${TEMBRA_PACKAGE_SOURCES}/copyright ${TEMBRA_PACKAGE_STAGING}/changelog.gz
    DESTINATION share/doc/tembra)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tembra)
set(CPACK_PACKAGE_VERSION ${TEMBRA_DEBIAN_VERSION})
set(CPACK_PACKAGE_CONTACT "${TEMBRA_MAINTAINER}")
set(CPACK_PACKAGE_VENDOR "The Tembra developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "synthesizer with a sound-design assistant")
# Wrapped by hand: the control file shows each line as it is, and Debian's tools expect at most 80 columns.
set(CPACK_PACKAGE_DESCRIPTION [=[
Tembra is a two-oscillator subtractive synthesizer with a built-in assistant
that teaches while it works. Describe a sound in the chat and the assistant
asks a language model (a local Ollama server or a cloud API) for parameter
values, applies them and explains the change as a short lesson.

Every parameter remembers who set it; changes can be locked, rejected,
reverted, undone and redone. Patches are JSON files that keep the
conversation that made them.

The package holds the app, the tembra-render command-line renderer, and
Tembra as VST3 and LV2 instrument plugins.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION ${TEMBRA_DEBIAN_VERSION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TEMBRA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://tembra.app)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
# The libraries the binaries link come from dpkg-shlibdeps. The framework opens the X11 libraries only at run time,
# and draws text with the fonts fontconfig's configuration names; the assistant runs curl for every model request.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "curl, fontconfig-config, fonts-dejavu-core, libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2, libxrender1")
include(CPack)
