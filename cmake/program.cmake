# orvelane_add_program(<name> <service-origin>)
#
# Builds the program against one service origin. The address that the window
# opens is the origin followed by "/tarvin/". Only a small generated source
# differs between programs; the libraries are shared.
function(orvelane_add_program name origin)
  set(ORVELANE_SERVICE_ADDRESS "${origin}/tarvin/")
  set(generated "${CMAKE_BINARY_DIR}/programs/${name}")
  configure_file("${PROJECT_SOURCE_DIR}/src/context/service_address.cpp.in"
                 "${generated}/service_address.cpp" @ONLY)
  add_executable(${name} "${PROJECT_SOURCE_DIR}/src/main.cpp" "${generated}/service_address.cpp")
  target_link_libraries(${name} PRIVATE orvelane_startup orvelane_context kiosque_gtk kiosque_runtime_start)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
endfunction()
