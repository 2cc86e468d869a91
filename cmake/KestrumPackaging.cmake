# The SDK's package: `cmake --install` puts the contract headers, the platform layer, the host
# library, the resource merger and the kestrum shell under a prefix, with a CMake package
# (find_package(KestrumSDK)) whose kestrum_add_plugin() builds a module as this tree does.
# CPack makes a .deb of the installed files.

include(CMakePackageConfigHelpers)

set(kestrum_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/KestrumSDK)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/sdk/include/kestrum ${PROJECT_SOURCE_DIR}/sdk/include/platform
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS kestrum-sdk kestrum-platform kestrum-module-entry kestrum-host kestrum-plugin
                kestrum-resource-merge kestrum
        EXPORT KestrumSDKTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT KestrumSDKTargets NAMESPACE KestrumSDK:: DESTINATION ${kestrum_package_dir})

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
              ${CMAKE_CURRENT_LIST_DIR}/plugin.map
        DESTINATION ${kestrum_package_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrum-sdk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Stand-in Kestrum host and SDK to build and try panel plug-ins")
set(CPACK_PACKAGE_CONTACT "Corvane developers <corvane@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# What the programs need to run, and what a plug-in's build needs beside the package.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libgcc-s1, libelf1, libreadline8, libboost-dev, binutils, cmake, g++")
include(CPack)

# The resource files' JSON Schema, for editors; the merger and the host build the same text in.
install(FILES ${PROJECT_SOURCE_DIR}/sdk/share/kestrum/resources.schema.json
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kestrum)
