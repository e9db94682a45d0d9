# The Debian package: `cpack -G DEB` in a Release build folder. Its library dependencies are
# worked out from the installed programs by dpkg-shlibdeps; only what the programs load at run
# time without linking it is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tagbench)
set(CPACK_PACKAGE_VENDOR "Orvanto")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Workbench for Orvanto HF and UHF RFID readers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(TAGBENCH_PACKAGE_MAINTAINER "TagBench 3 developers <tagbench@localhost>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAGBENCH_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Network readers are found through the Avahi daemon; without it only serial ports and typed
# addresses are offered.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "avahi-daemon")
# The bridge publishes to an MQTT broker, which may run on the same host; the clients subscribe
# from the shell.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "mosquitto, mosquitto-clients")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}
 TagBench 3 connects to one Orvanto RFID reader (HF 13.56 MHz or UHF EPC Gen2)
 over a serial port or TCP, runs inventories into a live table, exports them as
 CSV, edits the reader's configuration and operates on single tags.
 .
 The package holds the desktop program tagbench, the command-line tool
 tagbench-cli for scripts and test rigs, and tagbench-sim, a simulated reader.
 .
 tagbench-cli bridge keeps the inventories of a fleet of readers running and
 publishes their sightings, states and command replies to an MQTT broker,
 buffering while the broker is away; the systemd unit tagbench-bridge@.service
 runs one bridge per configuration file in /etc/tagbench.")

include(CPack)
