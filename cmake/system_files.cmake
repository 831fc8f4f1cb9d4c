# The table of system files the tests read (tools/test_deps.sh), as a C++
# header for tests/support/system_file.cpp: each row's path and package.
set(kelmu_system_files_table ${PROJECT_SOURCE_DIR}/tools/test_deps.sh)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kelmu_system_files_table})
file(STRINGS ${kelmu_system_files_table} kelmu_system_file_lines REGEX "^/")
set(kelmu_system_file_rows "")
foreach(line IN LISTS kelmu_system_file_lines)
  if(NOT line MATCHES "^(/[^ \t\"\\\\]+)[ \t]+([a-z0-9][a-z0-9.+-]+)[ \t]*$")
    message(FATAL_ERROR "${kelmu_system_files_table}: not a row of a path and a package: ${line}")
  endif()
  string(APPEND kelmu_system_file_rows "    {\"${CMAKE_MATCH_1}\", \"${CMAKE_MATCH_2}\"},\n")
endforeach()
if(kelmu_system_file_rows STREQUAL "")
  message(FATAL_ERROR "${kelmu_system_files_table}: no rows in the table of system files")
endif()
set(kelmu_system_files_dir ${PROJECT_BINARY_DIR}/generated/system_files)
file(CONFIGURE OUTPUT ${kelmu_system_files_dir}/system_files_table.h CONTENT
"// Made by cmake/system_files.cmake from tools/test_deps.sh.
#pragma once

#include \"support/system_file.h\"

inline constexpr SystemFileRow system_file_rows[] = {
@kelmu_system_file_rows@};
" @ONLY)

add_library(kelmu_system_files STATIC ${PROJECT_SOURCE_DIR}/tests/support/system_file.cpp)
target_include_directories(kelmu_system_files PUBLIC ${PROJECT_SOURCE_DIR}/tests PRIVATE ${kelmu_system_files_dir})
