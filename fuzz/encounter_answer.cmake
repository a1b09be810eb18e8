tolvane_fuzz(encounter_answer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/encounter_answer.cpp
  LIBS tolvane_encounter_model)
