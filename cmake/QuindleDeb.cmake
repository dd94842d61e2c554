# The Debian package (CPack's DEB generator), made by "make deb": everything "make install"
# installs, under /usr. The programs' shared libraries are found by dpkg-shlibdeps; the
# static libraries need, at a user's link, the development package of every pkg-config module
# quindle.pc requires, named below in Debian 12's names (a module without a name here stops
# the configuration, so that a new dependency cannot leave the package without it).
set(QUINDLE_DEB_MAINTAINER "Quindle maintainers <quindle@localhost>"
    CACHE STRING "Maintainer field of the Debian package")

set(_quindle_deb_dev_zlib zlib1g-dev)
set(_quindle_deb_dev_gsl libgsl-dev)
set(_quindle_deb_dev_libdeflate libdeflate-dev)
set(_quindle_deb_dev_libisal libisal-dev)
set(_quindle_deb_dev_libzstd libzstd-dev)
set(_quindle_deb_dev_liblz4 liblz4-dev)
set(_quindle_deb_dev_liblzma liblzma-dev)
set(_quindle_deb_dev_cairo libcairo2-dev)
set(_quindle_deb_dev_cairo-xlib libcairo2-dev)
set(_quindle_deb_dev_x11 libx11-dev)

string(REPLACE " " ";" _quindle_modules "${QUINDLE_PC_REQUIRES}")
set(_quindle_dev pkg-config) # find_dependency(PkgConfig) and quindle.pc itself
foreach(module IN LISTS _quindle_modules)
  if(NOT DEFINED _quindle_deb_dev_${module})
    message(FATAL_ERROR "cmake/QuindleDeb.cmake: no Debian package named for the pkg-config "
                        "module ${module} that quindle.pc requires")
  endif()
  list(APPEND _quindle_dev ${_quindle_deb_dev_${module}})
endforeach()
list(REMOVE_DUPLICATES _quindle_dev)
list(JOIN _quindle_dev ", " QUINDLE_DEB_DEV_DEPENDS)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quindle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Orvella runs to ROOT files, and the AsciiRoot analysis library with rootlite")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUINDLE_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # quindle_VERSION-1_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# quindle-campaign keeps its state with SQLite (found by shlibdeps too; named for builds without it).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${QUINDLE_DEB_DEV_DEPENDS}, libsqlite3-0")
# quindle-spy --http links libmicrohttpd (dpkg-shlibdeps finds it too; named so that a build
# without shlibdeps still says it).
if(QUINDLE_SPY_HTTP)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libmicrohttpd12")
endif()
# ROOT's Helvetica for the canvases' text (DejaVu is the fallback).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Quindle converts the binary .orv runs of the Orvella strip readout into ROOT\n"
       "files, one run or whole campaigns (quindle-campaign). The package also holds\n"
       "the AsciiRoot library (static, with rootlite, a subset of ROOT's API), its\n"
       "headers under /usr/include/quindle, a CMake package (find_package(Quindle)),\n"
       "a pkg-config file (quindle), and the tools quindle-orvgen and\n"
       "quindle-rootinspect.")
# "make deb" builds what is installed first; CPack would otherwise build every target,
# the tests and benchmarks included, before it installs.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
