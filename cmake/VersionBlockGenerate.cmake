# Build step of tolvane_version_block: fills the version block template with the fields and
# today's date. configure_file leaves the output untouched when nothing changed.
include(${FIELDS})
string(TIMESTAMP VB_BUILD_DATE "%Y-%m-%d")

foreach(field PRODUCT_NAME FILE_VERSION COMPANY_NAME COMMENTS LEGAL_COPYRIGHT BUILD_DATE
              INTERNAL_NAME ORIGINAL_FILENAME)
  set(value "${VB_${field}}")
  if(KIND STREQUAL "rc")
    # Resource script strings: a quote is doubled, a backslash escaped.
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\"\"" value "${value}")
  else()
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
  endif()
  string(REPLACE "\n" "\\n" value "${value}")
  set(VB_${field}_LITERAL "${value}")
endforeach()

configure_file(${TEMPLATE} ${OUT} @ONLY)
