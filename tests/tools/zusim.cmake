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

# The usage for a tracked eye, checked through zusim's model of the optics.
if(TARGET zusim)
  add_executable(eye_usage_test ${CMAKE_CURRENT_LIST_DIR}/eye_usage_test.cpp
    ${CMAKE_SOURCE_DIR}/tools/zusim/optics.cpp)
  target_include_directories(eye_usage_test PRIVATE ${CMAKE_SOURCE_DIR}/tools/zusim)
  target_link_libraries(eye_usage_test PRIVATE ZuSdk zutool_common GTest::gtest_main)
  target_compile_definitions(eye_usage_test PRIVATE
    ZU_SAMPLES="${CMAKE_SOURCE_DIR}/samples/displays")
  zu_test_target(eye_usage_test)
endif()
