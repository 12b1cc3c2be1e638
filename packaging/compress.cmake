# Run by CPack once the package's files are in place: Debian's policy wants manual pages and the
# changelog compressed with gzip -9n (no name, no time stamp, so the package builds the same twice).
file(GLOB_RECURSE qln_compressed
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man1/qln.1"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/qln/changelog")
foreach(file IN LISTS qln_compressed)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endforeach()
