tolvane_fuzz(version_block SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/version_block.cpp
  LIBS tolvane_version_block)
