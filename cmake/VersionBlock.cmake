# tolvane_version_block(TARGET): embeds the program's version block (product, version, company,
# comments, legal notice, build date, internal and original file name) into an executable.
# Linux and other ELF systems: a string table in the section ".tolvane_version";
# Windows: a VERSIONINFO resource. The About box and the splash read it back from the file.

set(TOLVANE_COMPANY_NAME "Tolvane Project" CACHE STRING "Organisation named in the version block")
set(TOLVANE_COMMENTS "Anticoagulation clinic client for the Mondrel hospital server"
    CACHE STRING "Comments field of the version block")
string(TIMESTAMP TOLVANE_YEAR "%Y")
set(TOLVANE_LEGAL_COPYRIGHT
    "Copyright (C) ${TOLVANE_YEAR} the Tolvane Project. Tolvane supports, and does not replace, the clinical judgement of the nurse, pharmacist or provider. Check every dose against the patient's record before it is given. The software is provided as is, without warranty of any kind."
    CACHE STRING "Legal notice of the version block")

function(tolvane_version_block target)
  # Four dotted numbers: the project version, its fourth number 0 unless the project gives one.
  set(tweak 0)
  if(NOT "${PROJECT_VERSION_TWEAK}" STREQUAL "")
    set(tweak ${PROJECT_VERSION_TWEAK})
  endif()
  set(major ${PROJECT_VERSION_MAJOR})
  set(minor 0)
  set(patch 0)
  if(NOT "${PROJECT_VERSION_MINOR}" STREQUAL "")
    set(minor ${PROJECT_VERSION_MINOR})
  endif()
  if(NOT "${PROJECT_VERSION_PATCH}" STREQUAL "")
    set(patch ${PROJECT_VERSION_PATCH})
  endif()

  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_block)
  if(WIN32)
    set(kind rc)
  else()
    set(kind cpp)
  endif()

  # Everything but the build date is known at generation time; the file names need generator
  # expressions, so the fields go through file(GENERATE). Bracket arguments keep quotes intact.
  file(GENERATE OUTPUT ${base}_fields.cmake CONTENT
"set(VB_PRODUCT_NAME [==[Tolvane]==])
set(VB_FILE_VERSION [==[${major}.${minor}.${patch}.${tweak}]==])
set(VB_VERSION_COMMAS [==[${major},${minor},${patch},${tweak}]==])
set(VB_COMPANY_NAME [==[${TOLVANE_COMPANY_NAME}]==])
set(VB_COMMENTS [==[${TOLVANE_COMMENTS}]==])
set(VB_LEGAL_COPYRIGHT [==[${TOLVANE_LEGAL_COPYRIGHT}]==])
set(VB_INTERNAL_NAME [==[$<TARGET_FILE_BASE_NAME:${target}>]==])
set(VB_ORIGINAL_FILENAME [==[$<TARGET_FILE_NAME:${target}>]==])
")

  # The build date is taken at every build; the source is rewritten (and the program relinked)
  # only when a field changed, so at most once a day. SOURCE_DATE_EPOCH fixes the date.
  # (Named "_version_stamp": "tolvane_version_block" is the library that reads blocks back.)
  add_custom_target(${target}_version_stamp
    COMMAND ${CMAKE_COMMAND}
      -DFIELDS=${base}_fields.cmake
      -DTEMPLATE=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/version_block.${kind}.in
      -DKIND=${kind}
      -DOUT=${base}.${kind}
      -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/VersionBlockGenerate.cmake
    BYPRODUCTS ${base}.${kind}
    COMMENT "Version block of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${base}.${kind})
  add_dependencies(${target} ${target}_version_stamp)
  if(WIN32)
    target_link_libraries(${target} PRIVATE version)
  endif()
endfunction()
