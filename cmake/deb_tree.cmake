# Run by CPack on the staged tree of the .deb, before it is packed: Debian's
# policy files and compressed manual pages.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
find_program(GZIP gzip REQUIRED)
set(usr "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${usr}/${CPACK_KELMU_DOC_DIR}")

# -n leaves the name and time out of the header, so that the same files give
# the same package.
function(gzip_in_place file)
  execute_process(COMMAND "${GZIP}" -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${file}")
  endif()
endfunction()

# What dh_strip leaves out too: the compiler's version string and the notes
# section, of no use at run time.
file(GLOB programs "${usr}/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_KELMU_STRIP}" --remove-section=.comment --remove-section=.note
                          "${program}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "strip failed on ${program}")
  endif()
endforeach()

file(GLOB pages "${usr}/${CPACK_KELMU_MAN_DIR}/man1/*.1")
foreach(page IN LISTS pages)
  gzip_in_place("${page}")
endforeach()

# The copyright file holds the licence, in Debian's form.
file(REMOVE "${doc}/LICENSE")
file(COPY "${CPACK_KELMU_SOURCE_DIR}/packaging/copyright" DESTINATION "${doc}")
file(COPY "${CPACK_KELMU_SOURCE_DIR}/packaging/changelog" DESTINATION "${doc}")
gzip_in_place("${doc}/changelog")
