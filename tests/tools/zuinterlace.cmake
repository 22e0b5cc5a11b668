# Tests of the zuinterlace tool: run it as a user does, read what it wrote.
if(TARGET zuinterlace)
  add_executable(zuinterlace_test ${CMAKE_CURRENT_LIST_DIR}/zuinterlace_test.cpp)
  # Pictures the tools write are read back with zlib's checks (strict_png.h).
  target_link_libraries(zuinterlace_test PRIVATE ZuSdk zutool_image ${ZUTOOL_ZLIB} GTest::gtest_main)
  add_dependencies(zuinterlace_test zuinterlace)
  # The tests write JPEG views with stb_image_write.
  target_include_directories(zuinterlace_test SYSTEM PRIVATE ${ZUTOOL_STB_INCLUDE})
  target_include_directories(zuinterlace_test PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(zuinterlace_test PRIVATE -Wno-missing-field-initializers)
  if(NOT WIN32)
    target_compile_definitions(zuinterlace_test PRIVATE ZI_TOOL="$<TARGET_FILE:zuinterlace>")
  endif()
  zu_test_target(zuinterlace_test)
  # Under Wine the catalogue test writes the prefix's real display settings
  # (and puts them back); it takes turns with the other tests that do.
  if(WIN32)
    set_tests_properties(zuinterlace_test PROPERTIES RESOURCE_LOCK zusdk_display_settings)
  endif()
endif()
