# What `cmake --install` puts into the prefix:
#   include/ZuSdk.h
#   lib/     libZuSdk.so.1.4.9.3 with its links (native) or libZuSdk.dll.a,
#            ZuSdk.lib and ZuSdk.def (Windows); cmake/ZuSdk/ with the package
#            files for find_package(ZuSdk); pkgconfig/ZuSdk.pc
#   bin/     ZuSdk.dll and ZuSdk.chm (Windows), the tools, Beispiel
#   share/ZuSdk/displays/  the sample display types
# Installed binaries are stripped unless the configuration is Debug; their
# debug information goes to a .debug/ folder beside them, tied to each
# binary by a debug link, so debuggers find it and packages can leave it out.
include(CMakePackageConfigHelpers)

set(ZUSDK_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/ZuSdk)
set(ZUSDK_INSTALL_SAMPLEDIR ${CMAKE_INSTALL_DATADIR}/ZuSdk/displays)

# The samples are also copied into the build tree at the place they take in
# the installed layout, so a tool finds them the same way in both.
file(GLOB ZUSDK_SAMPLES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/samples/displays/*.zudis
  ${PROJECT_SOURCE_DIR}/samples/displays/*.toml
  ${PROJECT_SOURCE_DIR}/samples/displays/README.md)
file(COPY ${ZUSDK_SAMPLES} DESTINATION ${PROJECT_BINARY_DIR}/${ZUSDK_INSTALL_SAMPLEDIR})
install(FILES ${ZUSDK_SAMPLES} DESTINATION ${ZUSDK_INSTALL_SAMPLEDIR})

# Strips an installed binary (component-relative path below the prefix) after
# keeping its debug information in .debug/<name>.debug beside it.
function(zusdk_install_stripped target destination)
  if(NOT CMAKE_OBJCOPY)
    return()
  endif()
  install(CODE "
    if(NOT CMAKE_INSTALL_CONFIG_NAME STREQUAL \"Debug\")
      set(zu_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}\")
      set(zu_name \"$<TARGET_FILE_NAME:${target}>\")
      file(MAKE_DIRECTORY \"\${zu_dir}/.debug\")
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --only-keep-debug
          \"\${zu_dir}/\${zu_name}\" \"\${zu_dir}/.debug/\${zu_name}.debug\"
        COMMAND_ERROR_IS_FATAL ANY)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --strip-debug --strip-unneeded
          \"--add-gnu-debuglink=\${zu_dir}/.debug/\${zu_name}.debug\"
          \"\${zu_dir}/\${zu_name}\"
        COMMAND_ERROR_IS_FATAL ANY)
      message(STATUS \"Stripped: \${zu_dir}/\${zu_name} (debug file in .debug/)\")
    endif()")
endfunction()

install(FILES ${PROJECT_SOURCE_DIR}/ZuSdk/include/ZuSdk.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS ZuSdk EXPORT ZuSdkTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
if(WIN32)
  zusdk_install_stripped(ZuSdk ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/ZuSdk.lib ${PROJECT_SOURCE_DIR}/ZuSdk/ZuSdk.def
    DESTINATION ${CMAKE_INSTALL_LIBDIR})
  # The help file lives beside the DLL, where the dialogs look for it.
  if(ZUSDK_HELP)
    install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/ZuSdk.chm DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
else()
  zusdk_install_stripped(ZuSdk ${CMAKE_INSTALL_LIBDIR})
endif()

# Installed tools find the installed library relative to themselves.
file(RELATIVE_PATH ZUSDK_BIN_TO_LIB ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
foreach(program Beispiel zudis zuinterlace zusim zuview)
  if(TARGET ${program})
    if(NOT WIN32)
      set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/${ZUSDK_BIN_TO_LIB}")
    endif()
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    zusdk_install_stripped(${program} ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The small host that opens the configuration dialog ships where the dialog
# exists.
if(WIN32 AND TARGET zuconfig)
  install(TARGETS zuconfig RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  zusdk_install_stripped(zuconfig ${CMAKE_INSTALL_BINDIR})
endif()

# find_package(ZuSdk) gives the imported target ZuSdk::ZuSdk.
install(EXPORT ZuSdkTargets NAMESPACE ZuSdk:: DESTINATION ${ZUSDK_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/ZuSdkConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ZuSdkConfig.cmake INSTALL_DESTINATION ${ZUSDK_INSTALL_CMAKEDIR})
# The version file also refuses a package built for another pointer size.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ZuSdkConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ZuSdkConfig.cmake
  ${PROJECT_BINARY_DIR}/ZuSdkConfigVersion.cmake DESTINATION ${ZUSDK_INSTALL_CMAKEDIR})

# pkg-config: paths relative to the .pc file, so the prefix can be moved
# (an unpacked SDK archive works where it lies).
file(RELATIVE_PATH ZUSDK_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig
  ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" ZUSDK_PC_TO_PREFIX "${ZUSDK_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/ZuSdk.pc.in ${PROJECT_BINARY_DIR}/ZuSdk.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/ZuSdk.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
