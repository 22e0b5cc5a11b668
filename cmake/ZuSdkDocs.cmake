# The reference documentation (-DZUSDK_DOCS=ON): the target docs runs the
# same Doxygen configuration as scripts/docs.sh and installs the HTML pages
# into share/doc/ZuSdk/html.
find_program(ZUSDK_DOXYGEN doxygen REQUIRED)
set(ZUSDK_DOCS_OUTPUT ${PROJECT_BINARY_DIR}/docs)
add_custom_target(docs ALL
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZUSDK_DOCS_OUTPUT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZUSDK_DOCS_OUTPUT}
  COMMAND ${CMAKE_COMMAND} -E env ZU_DOCS_OUTPUT=${ZUSDK_DOCS_OUTPUT}
    ${ZUSDK_DOXYGEN} docs/Doxyfile
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  COMMENT "Reference documentation (Doxygen)" VERBATIM)
install(DIRECTORY ${ZUSDK_DOCS_OUTPUT}/html DESTINATION ${CMAKE_INSTALL_DOCDIR})
