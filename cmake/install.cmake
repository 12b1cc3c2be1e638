# qln installed as a system tool: the program, its manual page and its bash and zsh completions
# (cmake --install), and the Debian package that holds them (cmake --build DIR --target package).
include(GNUInstallDirs)

# The manual page and the completions are written by qln_docs from the option table, at every
# build, so that they say what --help says.
add_executable(qln_docs cli/qln_docs.cpp)
target_link_libraries(qln_docs PRIVATE qln_cli)
target_include_directories(qln_docs PRIVATE ${QLN_GENERATED_DIR})
set(QLN_DOCS_DIR ${CMAKE_BINARY_DIR}/docs)
set(QLN_DOCS ${QLN_DOCS_DIR}/qln.1 ${QLN_DOCS_DIR}/qln.bash ${QLN_DOCS_DIR}/_qln)
add_custom_command(OUTPUT ${QLN_DOCS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QLN_DOCS_DIR}
  COMMAND qln_docs ${CMAKE_SOURCE_DIR}/docs/qln.1.md ${QLN_DOCS_DIR}
  DEPENDS qln_docs ${CMAKE_SOURCE_DIR}/docs/qln.1.md
  COMMENT "Writing the manual page and the shell completions"
  VERBATIM)
add_custom_target(qln_manual ALL DEPENDS ${QLN_DOCS})

install(TARGETS qln RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${QLN_DOCS_DIR}/qln.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${QLN_DOCS_DIR}/qln.bash DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
        RENAME qln)
install(FILES ${QLN_DOCS_DIR}/_qln DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/zsh/site-functions)
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/qln)

# The Debian package: qln_<version>_amd64.deb, its dependencies found by dpkg-shlibdeps from the
# libraries the binary links. The manual page and the changelog are compressed in the package, as
# Debian's policy asks, by packaging/compress.cmake.
string(TIMESTAMP QLN_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(QLN_DEB_MAINTAINER "Quillon maintainers <maintainers@users.noreply.c-seed-c5802b8f.example>"
    CACHE STRING "The Maintainer field of the Debian package")
configure_file(packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/qln)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qln)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Quillon)
set(CPACK_PACKAGE_CONTACT ${QLN_DEB_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QLN_DEB_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fast file hasher: 76 checksums and hashes in one pass")
set(CPACK_PACKAGE_DESCRIPTION
    "qln computes up to 76 checksums and cryptographic hashes of a file in one
pass over it: CRCs, Adler-32, FNV, MurmurHash3, xxHash (XXH3, XXH128), MD4,
MD5, eD2k, RIPEMD, HAVAL, SHA-1, SHA-2, SM3, SHA-3, Keccak, SHAKE, BLAKE2,
BLAKE3, Tiger, Snefru, Whirlpool, GOST R 34.11-94, Streebog and the PHP Salsa
hashes, plus HMAC over most of them. It prints them as text, checksum lines,
CSV or JSON, compares a file with a pasted hash, verifies files against the
checksum files beside them, and checks the lists that sha256sum, b3sum,
rhash, cksum and openssl write.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/packaging/compress.cmake)
include(CPack)
