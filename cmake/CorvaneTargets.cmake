# corvane_library(<target> [DEPS libs...])
# One library per source directory: every .cpp below the directory is part of it,
# so adding a file never needs a CMakeLists edit. Headers are included as
# "<Dir>/File.h" relative to the directory's parent (e.g. "store/LogMan.h").
function(corvane_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  get_filename_component(_parent ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
  set(_cpp ${_src})
  list(FILTER _cpp INCLUDE REGEX "\\.cpp$")
  if(NOT _cpp)
    # A directory with headers only (or none yet) is an interface library.
    add_library(${target} INTERFACE)
    set(_scope INTERFACE)
  else()
    add_library(${target} STATIC ${_src})
    set(_scope PUBLIC)
  endif()
  target_include_directories(${target} ${_scope} ${_parent})
  target_link_libraries(${target} ${_scope} ${ARG_DEPS})
  target_compile_definitions(${target} ${_scope}
      CORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      CORVANE_BUILD_DIR="${PROJECT_BINARY_DIR}")
endfunction()

# corvane_tests(<name> [LIBS libs...] [LABELS labels...] [ENV NAME=value...] [COST seconds]
#                [MEMORY MB/MB] [HEAVY MB/MB regex...])
# One test program per tests/ subdirectory, from every .cpp in it.
# ENV sets environment variables of its tests, e.g. CORVANE_TEST_DISPLAY=1 for
# tests that need the X display (OpenGL) instead of the offscreen platform.
# COST: about how long one of its tests takes, so that a first ctest run (with
# no times of its own yet) starts the long ones first instead of last.
# MEMORY: the most memory one of its tests holds with its child processes, in
# MB, built plainly / with the sanitizers (with the options corvane.sh sets),
# as measured (100/150 if not given);
# HEAVY: pairs of the same and a regex, for those of its tests whose names
# match it (a later pair wins). ctest reserves it from the "memory" resource
# (see corvane.sh), so that a pass beside other work starts no more tests than
# the memory left holds.
# Every test gets the label <name> and the folder's LABELS, a session bus of
# its own and a time-out of 600 s on a quiet machine (stretched as the tests'
# deadlines are: cmake/TestProperties.cmake). The program is listed in
# tests/test_programs.json, which the ctest check TestPrograms.* compares with
# what ctest runs.
# The plain (0) or sanitizer (1) half of a MEMORY figure "plain/sanitizers".
function(_corvane_test_memory out figure which)
  if(NOT figure MATCHES "^([0-9]+)/([0-9]+)$")
    message(FATAL_ERROR "corvane_tests: memory \"${figure}\" is not MB/MB")
  endif()
  math(EXPR _group "${which} + 1")
  set(${out} ${CMAKE_MATCH_${_group}} PARENT_SCOPE)
endfunction()

function(corvane_tests name)
  cmake_parse_arguments(ARG "" "COST;MEMORY" "LIBS;LABELS;ENV;HEAVY" ${ARGN})
  file(GLOB_RECURSE _all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  # A subfolder with a CMakeLists.txt of its own is another test program.
  set(_src)
  foreach(_f ${_all})
    file(RELATIVE_PATH _rel ${CMAKE_CURRENT_SOURCE_DIR} ${_f})
    get_filename_component(_d ${_rel} DIRECTORY)
    set(_owned FALSE)
    while(_d)
      if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_d}/CMakeLists.txt)
        set(_owned TRUE)
        break()
      endif()
      get_filename_component(_d ${_d} DIRECTORY)
    endwhile()
    if(NOT _owned)
      list(APPEND _src ${_f})
    endif()
  endforeach()
  if(NOT _src)
    return()
  endif()
  set(_program ${name}_tests)
  add_executable(${_program} ${_src})
  target_link_libraries(${_program} PRIVATE corvane_testsupport ${ARG_LIBS} GTest::gtest GTest::gmock)
  # Each test gets a session bus of its own: fake desktop services registered by
  # one test must never see the calls of a test running beside it.
  find_program(CORVANE_DBUS_RUN_SESSION dbus-run-session REQUIRED)
  set_target_properties(${_program} PROPERTIES CROSSCOMPILING_EMULATOR "${CORVANE_DBUS_RUN_SESSION};--")
  include(GoogleTest)
  # The discovery script gets the properties as one flattened list (a second
  # label would shift the pairs after it, and the environment and time-out
  # were lost), so they are set after it, at ctest's start.
  gtest_discover_tests(${_program} DISCOVERY_TIMEOUT 60 TEST_LIST ${_program}_TESTS)
  set(_timeout 600)
  set(_slowdown 1)
  set(_which 0)
  if(CORVANE_SANITIZE MATCHES "address")
    set(_slowdown 4)  # as the deadlines of tests/support/TestMain.cpp
    set(_which 1)  # shadow memory and the allocator's quarantine
  endif()
  if(NOT ARG_MEMORY)
    set(ARG_MEMORY 100/150)
  endif()
  _corvane_test_memory(_memory ${ARG_MEMORY} ${_which})
  set(_heavy "")
  while(ARG_HEAVY)
    list(POP_FRONT ARG_HEAVY _mb _regex)
    _corvane_test_memory(_mb ${_mb} ${_which})
    list(APPEND _heavy ${_mb} "${_regex}")
  endwhile()
  set(_labels ${name})  # the folder's LABELS reach its tests through the folder
  set(_include ${CMAKE_CURRENT_BINARY_DIR}/${_program}_properties.cmake)
  file(CONFIGURE OUTPUT ${_include} CONTENT
       "set(CORVANE_TESTS \"\${${_program}_TESTS}\")
set(CORVANE_LABELS ${_labels})
set(CORVANE_ENV [==[${ARG_ENV}]==])
set(CORVANE_TIMEOUT ${_timeout})
set(CORVANE_SLOWDOWN ${_slowdown})
set(CORVANE_COST [==[${ARG_COST}]==])
set(CORVANE_MEMORY ${_memory})
set(CORVANE_HEAVY [==[${_heavy}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/TestProperties.cmake]==])
" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})
  if(ARG_LABELS)
    set_property(DIRECTORY APPEND PROPERTY LABELS ${ARG_LABELS})
  endif()
  string(REPLACE ";" "\",\"" _env_json "${ARG_ENV}")
  if(ARG_ENV)
    set(_env_json "\"${_env_json}\"")
  endif()
  set_property(GLOBAL APPEND_STRING PROPERTY CORVANE_TEST_PROGRAMS
      "{\"program\": \"$<TARGET_FILE:${_program}>\", \"environment\": [${_env_json}], \"timeout\": ${_timeout}, \"slowdown\": ${_slowdown}, \"memory\": ${_memory}, \"label\": \"${name}\"}\n")
endfunction()

# corvane_test_programs_list(<file>)
# Writes the programs corvane_tests made, one JSON object a line.
function(corvane_test_programs_list file)
  get_property(_programs GLOBAL PROPERTY CORVANE_TEST_PROGRAMS)
  file(GENERATE OUTPUT ${file} CONTENT "${_programs}")
endfunction()

# corvane_json_tables(<target> <qrc name> <prefix> <folder>)
# Compiles every <code>.json of <folder> into the target's resources under
# <prefix>/<folder name>/, so a new language is one dropped-in file. The
# resource is registered with Q_INIT_RESOURCE(<qrc name>).
function(corvane_json_tables target qrc prefix folder)
  file(GLOB _tables CONFIGURE_DEPENDS ${folder}/*.json)
  get_filename_component(_dir ${folder} NAME)
  set(_body "<RCC>\n  <qresource prefix=\"${prefix}\">\n")
  foreach(_t ${_tables})
    get_filename_component(_n ${_t} NAME)
    string(APPEND _body "    <file alias=\"${_dir}/${_n}\">${_t}</file>\n")
  endforeach()
  string(APPEND _body "  </qresource>\n</RCC>\n")
  set(_qrc ${CMAKE_CURRENT_BINARY_DIR}/${qrc}.qrc)
  # Written only when changed, so an unchanged list rebuilds nothing.
  file(CONFIGURE OUTPUT ${_qrc} CONTENT "${_body}")
  target_sources(${target} PRIVATE ${_qrc})
endfunction()

# A second build folder of the same tree (CI's sanitizer build) copies the data
# steps' outputs from the first instead of writing them again: they come from
# the same scripts and inputs, not from the compiled code. Empty: every build
# folder writes its own.
set(CORVANE_GENERATED_CACHE "" CACHE PATH
    "Folder of data-step outputs shared by build folders of this tree (tools/generated_cache.py)")

# corvane_data_command(OUTPUT <files...> [OUT_DIRS <folders...>] COMMAND <args...>
#                      DEPENDS <files and targets...> [KEYS <files...>] COMMENT <text>)
# add_custom_command for a step that writes data. Its entry in the shared
# folder is keyed by the command and the content of the files among DEPENDS
# and KEYS (inputs it reads but the build doesn't track); OUT_DIRS, where given,
# are the folders it fills (else the OUTPUT files are what it writes).
function(corvane_data_command)
  cmake_parse_arguments(ARG "" "COMMENT" "OUTPUT;OUT_DIRS;COMMAND;DEPENDS;KEYS" ${ARGN})
  set(_command ${ARG_COMMAND})
  set(_depends ${ARG_DEPENDS})
  if(CORVANE_GENERATED_CACHE)
    set(_keys ${ARG_KEYS})
    foreach(_dep ${ARG_DEPENDS})
      if(IS_ABSOLUTE "${_dep}")
        list(APPEND _keys "${_dep}")
      endif()
    endforeach()
    set(_outs ${ARG_OUT_DIRS})
    if(NOT _outs)
      set(_outs ${ARG_OUTPUT})
    endif()
    set(_command ${CORVANE_PYTHON3} ${PROJECT_SOURCE_DIR}/tools/generated_cache.py ${CORVANE_GENERATED_CACHE}
        --place BUILD=${PROJECT_BINARY_DIR} --place SOURCE=${PROJECT_SOURCE_DIR}
        --place WEIGHTS=${CORVANE_WEIGHTS_CACHE} --key ${_keys} --out ${_outs} -- ${ARG_COMMAND})
    list(APPEND _depends ${PROJECT_SOURCE_DIR}/tools/generated_cache.py)
  endif()
  add_custom_command(OUTPUT ${ARG_OUTPUT} COMMAND ${_command} DEPENDS ${_depends} COMMENT "${ARG_COMMENT}" VERBATIM)
endfunction()
