include(GoogleTest)

# tolvane_test(NAME [QAPP] [SERIAL] SOURCES ... LIBS ...): a GoogleTest executable registered
# with CTest. QAPP gives the test a QApplication (widgets, offscreen platform); otherwise gtest's
# own main. SERIAL runs its tests alone: they load the machine on purpose and measure what a
# client still gets, which other tests running beside them would falsify.
function(tolvane_test name)
  cmake_parse_arguments(T "QAPP;SERIAL" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_QAPP)
    target_link_libraries(${name} PRIVATE ${T_LIBS} tolvane_test_qapp_main GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  endif()
  if(T_SERIAL)
    set(serial RUN_SERIAL TRUE)
  else()
    set(serial)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300 ${serial})
endfunction()
