tolvane_fuzz(record_answer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/record_answer.cpp
  LIBS tolvane_flowsheet_model)
