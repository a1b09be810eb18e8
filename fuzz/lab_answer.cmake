tolvane_fuzz(lab_answer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/lab_answer.cpp
  LIBS tolvane_flowsheet_model)
