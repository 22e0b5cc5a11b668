# Tests of the zusim tool: pictures interlaced by zuinterlace, looked at
# through zusim as a user does.
if(TARGET zusim AND TARGET zuinterlace)
  add_executable(zusim_test ${CMAKE_CURRENT_LIST_DIR}/zusim_test.cpp)
  # Pictures the tools write are read back with zlib's checks (strict_png.h).
  target_link_libraries(zusim_test PRIVATE ZuSdk zutool_image ${ZUTOOL_ZLIB} GTest::gtest_main)
  add_dependencies(zusim_test zusim zuinterlace)
  target_compile_definitions(zusim_test PRIVATE
    ZS_SAMPLE_DISPLAY="${CMAKE_SOURCE_DIR}/samples/displays/default-lenticular-24in-1080p.zudis")
  if(NOT WIN32)
    target_compile_definitions(zusim_test PRIVATE ZS_TOOL="$<TARGET_FILE:zusim>"
      ZI_TOOL="$<TARGET_FILE:zuinterlace>")
  endif()
  zu_test_target(zusim_test)
endif()
