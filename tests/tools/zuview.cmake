# Tests of the zuview tool: a few frames drawn and saved, compared with
# zuinterlace's pictures. Natively in a virtual X display of its own.
if(TARGET zuview AND TARGET zuinterlace)
  add_executable(zuview_test ${CMAKE_CURRENT_LIST_DIR}/zuview_test.cpp)
  target_link_libraries(zuview_test PRIVATE ZuSdk zutool_common zutool_image ${ZUTOOL_ZLIB}
    GTest::gtest_main)
  add_dependencies(zuview_test zuview zuinterlace)
  target_compile_definitions(zuview_test PRIVATE
    ZV_SAMPLE_DISPLAY="${CMAKE_SOURCE_DIR}/samples/displays/default-lenticular-24in-1080p.zudis")
  if(WIN32)
    zu_test_target(zuview_test)
    # Its topmost window takes the focus, which closes the calibration
    # window of the tests sharing Wine's screen: they take turns.
    set_tests_properties(zuview_test PROPERTIES RESOURCE_LOCK zusdk_screen)
  else()
    target_compile_definitions(zuview_test PRIVATE ZV_TOOL="$<TARGET_FILE:zuview>"
      ZI_TOOL="$<TARGET_FILE:zuinterlace>")
    target_compile_options(zuview_test PRIVATE -Wno-missing-field-initializers)
    find_program(ZU_XVFB_RUN xvfb-run REQUIRED)
    add_test(NAME zuview_test COMMAND ${ZU_XVFB_RUN} -a -s "-screen 0 1280x1024x24"
      $<TARGET_FILE:zuview_test> --gtest_color=no)
    set_tests_properties(zuview_test PROPERTIES TIMEOUT 600)
  endif()
endif()
