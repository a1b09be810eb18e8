tolvane_fuzz(clinic_answer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/clinic_answer.cpp
  LIBS tolvane_flowsheet_model)
