# Compiles an HTML help project (.hhp, its contents and index files and the
# pages its [FILES] section lists) into a .chm with chmcmd from the Free
# Pascal utilities.
#
#   vistrel_add_chm(<target> PROJECT <file.hhp> OUTPUT <path/to/file.chm>)
#
# Only the files the project names are compiled: they are staged into the
# build tree first, so a page that links to a file the project does not list
# fails the build (chmcmd's link scan warns, and warnings are errors here).
# chmcmd exits with 0 even when it fails, so the result is checked by hand.

# Reads a .hhp project and gives the files it names, relative to its folder,
# with "/" separators: the project itself, the contents and index files, and
# the [FILES] section.
function(_vistrel_chm_inputs project_file out_var)
  get_filename_component(name "${project_file}" NAME)
  set(inputs "${name}")
  set(section "")
  file(STRINGS "${project_file}" lines)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^;")
      continue()
    endif()
    if(line MATCHES "^\\[(.+)\\]$")
      set(section "${CMAKE_MATCH_1}")
    elseif(section STREQUAL "OPTIONS" AND line MATCHES "^(Contents file|Index file)=(.+)$")
      list(APPEND inputs "${CMAKE_MATCH_2}")
    elseif(section STREQUAL "FILES")
      string(REPLACE "\\" "/" line "${line}")
      list(APPEND inputs "${line}")
    endif()
  endforeach()
  set(${out_var} "${inputs}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  # Build step: cmake -DCHMCMD=... -DPROJECT=<abs .hhp> -DSTAGE_DIR=... -DOUTPUT=... -P VistrelHelp.cmake
  foreach(var CHMCMD PROJECT STAGE_DIR OUTPUT)
    if(NOT DEFINED ${var})
      message(FATAL_ERROR "VistrelHelp.cmake: ${var} is not set")
    endif()
  endforeach()
  get_filename_component(source_dir "${PROJECT}" DIRECTORY)
  get_filename_component(project_name "${PROJECT}" NAME)
  get_filename_component(output_name "${OUTPUT}" NAME)
  _vistrel_chm_inputs("${PROJECT}" inputs)

  file(REMOVE_RECURSE "${STAGE_DIR}")
  foreach(input IN LISTS inputs)
    if(NOT EXISTS "${source_dir}/${input}")
      message(FATAL_ERROR "Help project ${project_name} names a missing file: ${input}")
    endif()
    get_filename_component(sub "${input}" DIRECTORY)
    file(COPY "${source_dir}/${input}" DESTINATION "${STAGE_DIR}/${sub}")
  endforeach()

  # The compiled file goes into the stage first and is copied out only when whole.
  file(READ "${STAGE_DIR}/${project_name}" text)
  string(REGEX REPLACE "Compiled file=[^\r\n]*" "Compiled file=${output_name}" text "${text}")
  file(WRITE "${STAGE_DIR}/${project_name}" "${text}")

  execute_process(
    COMMAND "${CHMCMD}" --html-scan "${project_name}"
    WORKING_DIRECTORY "${STAGE_DIR}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
  if(NOT result EQUAL 0 OR out MATCHES "Warning|Error|exception" OR NOT EXISTS "${STAGE_DIR}/${output_name}")
    message(FATAL_ERROR "chmcmd failed on ${project_name} (exit ${result}):\n${out}")
  endif()
  file(SIZE "${STAGE_DIR}/${output_name}" size)
  if(size EQUAL 0)
    message(FATAL_ERROR "chmcmd wrote an empty ${output_name}")
  endif()
  get_filename_component(output_dir "${OUTPUT}" DIRECTORY)
  file(MAKE_DIRECTORY "${output_dir}")
  file(COPY_FILE "${STAGE_DIR}/${output_name}" "${OUTPUT}")
  return()
endif()

find_program(VISTREL_CHMCMD chmcmd REQUIRED)
set(_VISTREL_HELP_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(vistrel_add_chm target)
  cmake_parse_arguments(C "" "PROJECT;OUTPUT" "" ${ARGN})
  if(NOT C_PROJECT OR NOT C_OUTPUT)
    message(FATAL_ERROR "vistrel_add_chm: PROJECT and OUTPUT are required")
  endif()
  get_filename_component(project_file "${C_PROJECT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(source_dir "${project_file}" DIRECTORY)
  _vistrel_chm_inputs("${project_file}" inputs)
  # A change to the file list re-reads it.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${project_file}")
  set(depends "")
  foreach(input IN LISTS inputs)
    list(APPEND depends "${source_dir}/${input}")
  endforeach()
  add_custom_command(
    OUTPUT "${C_OUTPUT}"
    COMMAND "${CMAKE_COMMAND}"
      "-DCHMCMD=${VISTREL_CHMCMD}"
      "-DPROJECT=${project_file}"
      "-DSTAGE_DIR=${CMAKE_CURRENT_BINARY_DIR}/${target}-stage"
      "-DOUTPUT=${C_OUTPUT}"
      -P "${_VISTREL_HELP_SCRIPT}"
    DEPENDS ${depends} "${_VISTREL_HELP_SCRIPT}"
    COMMENT "Compiling help file ${C_OUTPUT}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${C_OUTPUT}")
endfunction()
