# The Debian package "corvane", built by `cpack -G DEB` in the build directory from what
# install.cmake installs, plus the copyright file and changelog Debian asks of every package.
set(CORVANE_MAINTAINER "The Corvane developers <corvane@example.org>"
    CACHE STRING "Name and mail address of the package's maintainer")

# The copyright file in Debian's machine-readable format, its licence text taken from LICENSE:
# each line indented by one blank, an empty line written as ".".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE corvane_licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" corvane_copyright "${corvane_licence}")
set(corvane_copyright ${CMAKE_MATCH_1})
string(STRIP "${corvane_licence}" corvane_licence)
string(REPLACE "\n\n" "\n.\n" corvane_licence "${corvane_licence}")
string(REPLACE "\n" "\n " corvane_licence "${corvane_licence}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${CMAKE_BINARY_DIR}/debian/copyright
               @ONLY)

# The changelog's newest entry takes the project's version, so the number stays in one place;
# older entries, when a release adds one above, keep their own numbers as written.
set(changelog ${CMAKE_BINARY_DIR}/debian/changelog)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${changelog} @ONLY)
add_custom_command(OUTPUT ${changelog}.gz
                   COMMAND ${GZIP_PROGRAM} -9 -n -k -f ${changelog}
                   DEPENDS ${changelog}
                   COMMENT "Compressing the package changelog"
                   VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${changelog}.gz)
install(FILES ${CMAKE_BINARY_DIR}/debian/copyright ${changelog}.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${CORVANE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pedigree analysis: identity by descent and parameter files")
set(CPACK_PACKAGE_DESCRIPTION
    "Small console programs for the genetic analysis of family (pedigree) data.
duokin estimates, for every pair of members of each pedigree, the
probabilities that the two share no, one or two alleles identical by descent
given their marker alleles, and a kinship value from the pedigree structure
alone; it runs the LINKAGE programs unknown and mlink of FASTLINK for each
pair.")
if(TARGET preduokin)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "
preduokin writes duokin's input files from a pedigree file in the common
layout, once it has checked the whole file.")
endif()
if(TARGET duoscan)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "
duoscan computes the sharing of every pair at every marker of a pedigree file
in the pre-makeped, MERLIN or PLINK layout and writes MERLIN's .ibd and .kin,
a tab-separated table and SOLAR's marker-specific matrices.")
endif()
if(TARGET duocheck)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "
duocheck tests every pair of each family, over many markers, against the
relationship its pedigree states, lists the Mendelian errors and draws the
IBD triangle.")
endif()
string(APPEND CPACK_PACKAGE_DESCRIPTION "
prevantor and predulan ask, question by question, how a variance-components or
an identity-by-descent analysis is to run and write its parameter file.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fastlink)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
