tolvane_fuzz(procedures SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/procedures.cpp
  LIBS tolvane_server_test_support)
