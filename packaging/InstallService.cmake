# Install step for the service's systemd unit and its sample configuration. Configuration goes
# to /etc for the /usr prefix (as for a distribution's package), else to <prefix>/etc.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(VANTRY_SYSCONFDIR "/etc")
else()
  set(VANTRY_SYSCONFDIR "${CMAKE_INSTALL_PREFIX}/etc")
endif()
if(IS_ABSOLUTE "${VANTRY_INSTALL_BINDIR}")
  set(VANTRY_BINDIR "${VANTRY_INSTALL_BINDIR}")
else()
  set(VANTRY_BINDIR "${CMAKE_INSTALL_PREFIX}/${VANTRY_INSTALL_BINDIR}")
endif()

configure_file(${VANTRY_PACKAGING_SOURCE}/quorble-vantry-service.service.in
               ${VANTRY_PACKAGING_BINARY}/unit/quorble-vantry-service.service @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/system" TYPE FILE
     FILES ${VANTRY_PACKAGING_BINARY}/unit/quorble-vantry-service.service)
file(INSTALL DESTINATION "${VANTRY_SYSCONFDIR}/quorble-vantry" TYPE FILE
     FILES ${VANTRY_PACKAGING_BINARY}/service.json)
# It will hold the write token: readable by root only (systemd reads it before starting).
file(INSTALL DESTINATION "${VANTRY_SYSCONFDIR}/quorble-vantry" TYPE FILE
     PERMISSIONS OWNER_READ OWNER_WRITE
     FILES ${VANTRY_PACKAGING_SOURCE}/service.env)
