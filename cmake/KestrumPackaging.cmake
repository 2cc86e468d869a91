# What `cmake --install` puts under a prefix, in two components that CPack makes into two .debs:
#   kestrum      the programs (kestrum, kestrum-desktop), the host and platform libraries, the
#                Corvane and Greeter modules in lib/kestrum/plugins, the sample, the manuals, and
#                the desktop entry, icon, document type and AppStream metadata;
#   kestrum-sdk  what plug-ins are built with: the contract headers, the start-up stub, the
#                libraries' link names, the resource merger and the CMake package
#                (find_package(KestrumSDK)), whose kestrum_add_plugin() builds a module as this
#                tree does. Its targets name the programs and libraries of kestrum, so it depends
#                on kestrum of the same version rather than carrying copies.

include(CMakePackageConfigHelpers)

set(kestrum_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/KestrumSDK)
# Fixed, not the libdir: the programs look for ../lib/kestrum/plugins beside their own folder.
set(KESTRUM_INSTALL_PLUGINDIR lib/kestrum/plugins)
set(kestrum_datadir ${CMAKE_INSTALL_DATADIR}/kestrum)
set(kestrum_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/kestrum)
set(kestrum_sdk_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/kestrum-sdk)
set(kestrum_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(kestrum_generated ${PROJECT_BINARY_DIR}/packaging)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Libraries are mapped, not run.
set(kestrum_library_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# --- kestrum -------------------------------------------------------------------------------------

install(TARGETS kestrum-host kestrum-platform kestrum
        EXPORT KestrumSDKTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT kestrum
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} PERMISSIONS ${kestrum_library_permissions}
                COMPONENT kestrum NAMELINK_COMPONENT kestrum-sdk)
if(TARGET kestrum-desktop)
  install(TARGETS kestrum-desktop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT kestrum)
endif()

# The modules find the host library through the process that loads them; the run path is for
# the tools that look at a module alone (ldd, dpkg-shlibdeps).
file(RELATIVE_PATH kestrum_plugins_to_lib ${CMAKE_INSTALL_PREFIX}/${KESTRUM_INSTALL_PLUGINDIR}
     ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(corvane greeter PROPERTIES INSTALL_RPATH "$ORIGIN/${kestrum_plugins_to_lib}")
install(TARGETS corvane greeter
        LIBRARY DESTINATION ${KESTRUM_INSTALL_PLUGINDIR} PERMISSIONS ${kestrum_library_permissions}
                COMPONENT kestrum)

install(FILES ${PROJECT_SOURCE_DIR}/examples/sample.kdoc ${PROJECT_SOURCE_DIR}/examples/tour.ks
        DESTINATION ${kestrum_datadir}/examples COMPONENT kestrum)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${kestrum_docdir} COMPONENT kestrum)
# Beside the README as in the tree, so that its links and pictures resolve.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs DESTINATION ${kestrum_docdir} COMPONENT kestrum)

install(FILES ${kestrum_packaging}/org.kestrum.Kestrum.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications COMPONENT kestrum)
install(FILES ${kestrum_packaging}/org.kestrum.Kestrum.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo COMPONENT kestrum)
install(FILES ${kestrum_packaging}/kestrum.svg
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps COMPONENT kestrum)
install(FILES ${kestrum_packaging}/kestrum-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/mime/packages RENAME kestrum.xml
        COMPONENT kestrum)

# Debian wants the changelog and manuals compressed, without a name or time that would make
# two builds differ.
find_program(KESTRUM_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${kestrum_generated}/changelog.gz
  COMMAND ${KESTRUM_GZIP} -9nc ${kestrum_packaging}/changelog > ${kestrum_generated}/changelog.gz
  DEPENDS ${kestrum_packaging}/changelog
  COMMENT "Compressing the changelog")
foreach(tool kestrum-resource-merge kestrum-new-plugin)
  add_custom_command(OUTPUT ${kestrum_generated}/${tool}.1.gz
    COMMAND ${KESTRUM_GZIP} -9nc ${kestrum_packaging}/${tool}.1 > ${kestrum_generated}/${tool}.1.gz
    DEPENDS ${kestrum_packaging}/${tool}.1
    COMMENT "Compressing the manual of ${tool}")
endforeach()

# The programs' manuals are their --help, with the sections of their .h2m files. Sanitized
# builds are not installed, and their programs would report Qt's leaks at build time.
find_program(KESTRUM_HELP2MAN help2man)
set(kestrum_man_pages)
if(NOT KESTRUM_HELP2MAN)
  message(WARNING "help2man not found: the manuals are not made (run scripts/setup.sh)")
elseif(NOT KESTRUM_SANITIZED)
  foreach(program kestrum kestrum-desktop)
    if(NOT TARGET ${program})
      continue()
    endif()
    set(page ${kestrum_generated}/${program}.1)
    # Offscreen: the build may run where there is no display.
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
              ${KESTRUM_HELP2MAN} --no-info --section=1 --version-string=${PROJECT_VERSION}
              --include=${kestrum_packaging}/${program}.h2m --output=${page}
              $<TARGET_FILE:${program}>
      COMMAND ${KESTRUM_GZIP} -9nf ${page}
      DEPENDS ${program} ${kestrum_packaging}/${program}.h2m
      COMMENT "Making the manual of ${program}"
      VERBATIM)
    list(APPEND kestrum_man_pages ${page}.gz)
  endforeach()
endif()
add_custom_target(kestrum-packaging-files ALL
  DEPENDS ${kestrum_generated}/changelog.gz ${kestrum_generated}/kestrum-resource-merge.1.gz
          ${kestrum_generated}/kestrum-new-plugin.1.gz
          ${kestrum_man_pages})

if(kestrum_man_pages)
  install(FILES ${kestrum_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT kestrum)
endif()
install(FILES ${kestrum_packaging}/copyright ${kestrum_generated}/changelog.gz
        DESTINATION ${kestrum_docdir} COMPONENT kestrum)

# --- kestrum-sdk ---------------------------------------------------------------------------------

install(DIRECTORY ${PROJECT_SOURCE_DIR}/sdk/include/kestrum ${PROJECT_SOURCE_DIR}/sdk/include/platform
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT kestrum-sdk)
install(TARGETS kestrum-sdk kestrum-module-entry kestrum-plugin kestrum-resource-merge
        EXPORT KestrumSDKTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT kestrum-sdk
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT kestrum-sdk)
install(EXPORT KestrumSDKTargets NAMESPACE KestrumSDK:: DESTINATION ${kestrum_package_dir}
        COMPONENT kestrum-sdk)

set(kestrum_build_package ${PROJECT_BINARY_DIR}/sdk-package)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/KestrumSDKConfig.cmake.in
  ${kestrum_build_package}/KestrumSDKConfig.cmake
  INSTALL_DESTINATION ${kestrum_package_dir})
write_basic_package_version_file(${kestrum_build_package}/KestrumSDKConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${kestrum_build_package}/KestrumSDKConfig.cmake
              ${kestrum_build_package}/KestrumSDKConfigVersion.cmake
              ${CMAKE_CURRENT_LIST_DIR}/KestrumPlugin.cmake
              ${CMAKE_CURRENT_LIST_DIR}/KestrumCheckExports.cmake
              ${CMAKE_CURRENT_LIST_DIR}/KestrumRunScenario.cmake
              ${CMAKE_CURRENT_LIST_DIR}/plugin.map
        DESTINATION ${kestrum_package_dir} COMPONENT kestrum-sdk)

install(PROGRAMS ${KESTRUM_NEW_PLUGIN} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT kestrum-sdk)
install(FILES ${kestrum_generated}/kestrum-resource-merge.1.gz
              ${kestrum_generated}/kestrum-new-plugin.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT kestrum-sdk)
install(FILES ${kestrum_packaging}/copyright ${kestrum_generated}/changelog.gz
              ${PROJECT_SOURCE_DIR}/docs/resources.md ${PROJECT_SOURCE_DIR}/docs/writing-plugins.md
        DESTINATION ${kestrum_sdk_docdir} COMPONENT kestrum-sdk)
# The API reference, where Doxygen made one.
if(KESTRUM_SDK_DOCS_DIR)
  install(DIRECTORY ${KESTRUM_SDK_DOCS_DIR}/html/ DESTINATION ${kestrum_sdk_docdir}/api
          COMPONENT kestrum-sdk)
endif()
# The example a plug-in author starts from, to build out of tree against the installed SDK.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/plugins/greeter
        DESTINATION ${kestrum_sdk_docdir}/examples COMPONENT kestrum-sdk)

# --- The .debs -----------------------------------------------------------------------------------

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrum)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Corvane developers <corvane-dev@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL kestrum kestrum-sdk)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Depends from the libraries the binaries link, with their versions; a shlibs file for ours.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# Stripped binaries, their debug information in kestrum-dbgsym and kestrum-sdk-dbgsym.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)

set(CPACK_DEBIAN_KESTRUM_PACKAGE_NAME kestrum)
set(CPACK_DEBIAN_KESTRUM_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_KESTRUM_DESCRIPTION
    "page-layout host with the Corvane Trap Styles panel
The Kestrum stand-in host in a window (kestrum-desktop) and at a prompt or
from a script (kestrum), with the Corvane Trap Styles panel and the Greeter
example panel as plug-in modules, a sample document and its tour.")
# Its libraries are in the linker's folders: ldconfig runs once after every package is in.
set(CPACK_DEBIAN_KESTRUM_PACKAGE_CONTROL_EXTRA ${kestrum_packaging}/triggers)

set(CPACK_DEBIAN_KESTRUM-SDK_PACKAGE_NAME kestrum-sdk)
set(CPACK_DEBIAN_KESTRUM-SDK_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_KESTRUM-SDK_DESCRIPTION
    "SDK to build panel plug-ins for the Kestrum host
The host contract's headers, the module start-up stub, the resource merger
and a CMake package whose kestrum_add_plugin() builds a plug-in module; the
Greeter plug-in as an example.")
# Beside what the shared libraries need: kestrum of the same version, and what a plug-in's
# build runs.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_KESTRUM-SDK_DEPENDS kestrum)
set(CPACK_DEBIAN_KESTRUM-SDK_PACKAGE_DEPENDS "libboost-dev, binutils, cmake, g++")
include(CPack)

# The resource files' JSON Schema, for editors; the merger and the host build the same text in.
install(FILES ${PROJECT_SOURCE_DIR}/sdk/share/kestrum/resources.schema.json
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kestrum)
