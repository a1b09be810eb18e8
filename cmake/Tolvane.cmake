include(GoogleTest)

# tolvane_test(NAME [QAPP] SOURCES ... LIBS ...): a GoogleTest executable registered with CTest.
# QAPP gives the test a QApplication (widgets, offscreen platform); otherwise gtest's own main.
function(tolvane_test name)
  cmake_parse_arguments(T "QAPP" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_QAPP)
    target_link_libraries(${name} PRIVATE ${T_LIBS} tolvane_test_qapp_main GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
