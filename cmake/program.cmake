# orvelane_add_program(<name> <service-origin> [RESOURCES <target>])
#
# Builds the program against one service origin. The address that the window
# opens is the origin followed by "/tarvin/". Only a small generated source
# differs between programs; the libraries are shared. RESOURCES names the
# resource table that the program links (tools/CMakeLists.txt), by default the
# one with the program's icon.
function(orvelane_add_program name origin)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "RESOURCES" "")
  if(NOT arg_RESOURCES)
    set(arg_RESOURCES orvelane_resources)
  endif()
  set(ORVELANE_SERVICE_ADDRESS "${origin}/tarvin/")
  set(generated "${CMAKE_BINARY_DIR}/programs/${name}")
  configure_file("${PROJECT_SOURCE_DIR}/src/context/service_address.cpp.in"
                 "${generated}/service_address.cpp" @ONLY)
  add_executable(${name} "${PROJECT_SOURCE_DIR}/src/main.cpp" "${generated}/service_address.cpp")
  target_link_libraries(${name} PRIVATE orvelane_startup orvelane_context kiosque_gtk kiosque_runtime_start
                                        ${arg_RESOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
endfunction()
