# Tests of how the tools treat the files they are given and write, and of
# the tools' image reader itself.
if(TARGET zuinterlace AND TARGET zusim AND TARGET zudis)
  add_executable(tool_files_test ${CMAKE_CURRENT_LIST_DIR}/tool_files_test.cpp)
  target_link_libraries(tool_files_test PRIVATE ZuSdk zutool_image ${ZUTOOL_ZLIB} GTest::gtest_main)
  add_dependencies(tool_files_test zuinterlace zusim zudis)
  target_compile_definitions(tool_files_test PRIVATE
    ZS_SAMPLE_DISPLAY="${CMAKE_SOURCE_DIR}/samples/displays/default-lenticular-24in-1080p.zudis")
  if(NOT WIN32)
    target_compile_definitions(tool_files_test PRIVATE ZI_TOOL="$<TARGET_FILE:zuinterlace>"
      ZS_TOOL="$<TARGET_FILE:zusim>" ZD_TOOL="$<TARGET_FILE:zudis>")
  endif()
  zu_test_target(tool_files_test)
endif()
