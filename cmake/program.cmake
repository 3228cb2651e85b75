# orvelane_add_asset_table(<target> FOLDER <dir> OUTPUT <file.cpp> [NAME <symbol>] [SET <NAME=VALUE>...])
#
# Generates the embedded asset table of a folder of local pages, with each
# "@NAME@" in the files replaced by VALUE, into a source file of the build
# tree, and compiles it as the object library <target>. The table is the
# constant orvelane::<symbol> (default: embedded_assets).
function(orvelane_add_asset_table target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER;OUTPUT;NAME" "SET")
  if(NOT arg_NAME)
    set(arg_NAME embedded_assets)
  endif()
  set(substitutions)
  foreach(substitution IN LISTS arg_SET)
    list(APPEND substitutions --set "${substitution}")
  endforeach()
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS "${arg_FOLDER}/*")
  # Rewritten only when the substitutions change, so that a new value (a new
  # service address) regenerates the table.
  file(CONFIGURE OUTPUT "${arg_OUTPUT}.substitutions" CONTENT "${arg_SET}\n")
  add_custom_command(
    OUTPUT "${arg_OUTPUT}"
    COMMAND asset_table_generator --folder "${arg_FOLDER}" --output "${arg_OUTPUT}" --name "${arg_NAME}"
            ${substitutions}
    DEPENDS asset_table_generator ${inputs} "${arg_OUTPUT}.substitutions"
    COMMENT "Generating the asset table ${target}"
    VERBATIM)
  add_library(${target} OBJECT "${arg_OUTPUT}")
  target_link_libraries(${target} PRIVATE orvelane_context)
endfunction()

# orvelane_add_program(<name> <service-origin> [RESOURCES <target>] [ASSETS <folder>])
#
# Builds the program against one service origin. The address that the window
# opens is the origin followed by "/tarvin/"; the local start page names the
# same address. The origin is taken as given: the user's setting is checked
# where it is read (service_origin.cmake), and a test program may want one
# that the check refuses. Only small generated sources differ between programs; the
# libraries are shared. RESOURCES names the resource table that the program
# links (tools/CMakeLists.txt), by default the one with the program's icon.
# ASSETS names the folder of local pages, by default www/ (tests serve pages
# of their own under the local app scheme).
function(orvelane_add_program name origin)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "RESOURCES;ASSETS" "")
  if(NOT arg_ASSETS)
    set(arg_ASSETS "${PROJECT_SOURCE_DIR}/www")
  endif()
  if(NOT arg_RESOURCES)
    set(arg_RESOURCES orvelane_resources)
  endif()
  set(ORVELANE_SERVICE_ADDRESS "${origin}/tarvin/")
  set(generated "${CMAKE_BINARY_DIR}/programs/${name}")
  configure_file("${PROJECT_SOURCE_DIR}/src/context/service_address.cpp.in"
                 "${generated}/service_address.cpp" @ONLY)
  orvelane_add_asset_table(${name}_assets FOLDER "${arg_ASSETS}"
                           OUTPUT "${generated}/embedded_assets.cpp"
                           SET "ORVELANE_SERVICE_ADDRESS=${ORVELANE_SERVICE_ADDRESS}")
  # The program's body, <name>.so, and the program file <name>, a launcher
  # that loads the body beside it.
  add_library(${name}_body SHARED "${PROJECT_SOURCE_DIR}/src/main.cpp" "${generated}/service_address.cpp")
  target_link_libraries(${name}_body PRIVATE ${name}_assets orvelane_startup orvelane_context kiosque_gtk
                                             runtime_start ${arg_RESOURCES})
  set(exports "${PROJECT_SOURCE_DIR}/runtime/body.map")
  target_link_options(${name}_body PRIVATE "LINKER:--no-undefined" "LINKER:--version-script=${exports}")
  set_target_properties(${name}_body PROPERTIES OUTPUT_NAME "${name}" PREFIX "" SUFFIX ".so"
                                                LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}" LINK_DEPENDS "${exports}")
  add_executable(${name} $<TARGET_OBJECTS:runtime_launcher> $<TARGET_OBJECTS:runtime_early_start>)
  add_dependencies(${name} ${name}_body)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}" LINKER_LANGUAGE C)
endfunction()

include(GNUInstallDirs)

# orvelane_install_program(<name> [COMPONENT <component>])
#
# Installs a program of orvelane_add_program as a Linux distribution lays one
# out: the program file and its body together in <libexecdir>/<name>/, and
# <bindir>/<name> a relative link to the program file, which finds its body
# beside its own resolved path. So the link works from any prefix, with or
# without DESTDIR. A program with a COMPONENT is installed only by an install
# of that component.
function(orvelane_install_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "COMPONENT" "")
  set(component)
  if(arg_COMPONENT)
    set(component COMPONENT ${arg_COMPONENT} EXCLUDE_FROM_ALL)
  endif()
  set(folder "${CMAKE_INSTALL_LIBEXECDIR}/${name}")
  install(TARGETS ${name} RUNTIME DESTINATION "${folder}" ${component})
  install(TARGETS ${name}_body LIBRARY DESTINATION "${folder}" ${component})
  file(RELATIVE_PATH target "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBEXECDIR}/${name}/${name}")
  set(link "${CMAKE_BINARY_DIR}/installed-links/${name}")
  file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/installed-links")
  file(CREATE_LINK "${target}" "${link}" SYMBOLIC)
  install(FILES "${link}" DESTINATION "${CMAKE_INSTALL_BINDIR}" ${component})
endfunction()
