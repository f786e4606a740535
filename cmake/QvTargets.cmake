# Shared helpers for the project's targets: warnings, tests, the version note.

function(qv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
    -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual)
  if(QV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# qv_library(name SOURCES... [LINK libs...]) builds a static library. Includes
# name their folder from the project root ("notebook/NbData.h").
function(qv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_LINK)
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  endif()
  qv_warnings(${name})
endfunction()

# qv_test(name SOURCES... LINK libs... [LABELS label]) builds one GoogleTest binary
# and registers its cases with CTest.
function(qv_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  qv_warnings(${name})
  # One label per binary: discovered tests take a single value here.
  set(labels unit)
  if(ARG_LABELS)
    list(GET ARG_LABELS 0 labels)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# qv_version_note(target) embeds the project's file-version record into an
# executable so that GetFileVersion can read it back from the file.
function(qv_version_note target)
  target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/generated/VersionNote.cpp)
endfunction()
