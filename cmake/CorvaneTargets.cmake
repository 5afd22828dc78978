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

# corvane_tests(<name> [LIBS libs...] [LABELS labels...])
# One test program per tests/ subdirectory, from every .cpp in it.
# ENV sets environment variables of its tests, e.g. CORVANE_TEST_DISPLAY=1 for
# tests that need the X display (OpenGL) instead of the offscreen platform.
function(corvane_tests name)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS;ENV" ${ARGN})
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
  add_executable(${name}_tests ${_src})
  target_link_libraries(${name}_tests PRIVATE corvane_testsupport ${ARG_LIBS} GTest::gtest GTest::gmock)
  # Each test gets a session bus of its own: fake desktop services registered by
  # one test must never see the calls of a test running beside it.
  find_program(CORVANE_DBUS_RUN_SESSION dbus-run-session REQUIRED)
  set_target_properties(${name}_tests PROPERTIES CROSSCOMPILING_EMULATOR "${CORVANE_DBUS_RUN_SESSION};--")
  include(GoogleTest)
  # One value per property here: a second label would shift the pairs after
  # it (the environment and time-out were lost). The others label the folder.
  gtest_discover_tests(${name}_tests
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${name} TIMEOUT 600 ENVIRONMENT "${ARG_ENV}")
  if(ARG_LABELS)
    set_property(DIRECTORY APPEND PROPERTY LABELS ${ARG_LABELS})
  endif()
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
