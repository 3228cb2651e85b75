# Embeds text files (page scripts) into a C++ source of the build tree, so that
# they live in real files in the repository and never as C++ string literals.
#
#   embed_text_files(<target> <namespace> <header-name> <symbol>=<file> ...)
#
# declares `extern const std::string_view <symbol>;` in <header-name> (found on
# the target's include path) and defines it from the bytes of <file>.
set(_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/embed_run.cmake")

function(embed_text_files target namespace header)
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/embedded")
  set(out_header "${out_dir}/${header}")
  get_filename_component(stem "${header}" NAME_WE)
  set(out_source "${out_dir}/${stem}.cpp")
  set(pairs "")
  set(files "")
  foreach(item IN LISTS ARGN)
    string(REGEX MATCH "^([A-Za-z_][A-Za-z0-9_]*)=(.+)$" _ "${item}")
    set(file "${CMAKE_MATCH_2}")
    if(NOT IS_ABSOLUTE "${file}")
      set(file "${CMAKE_CURRENT_SOURCE_DIR}/${file}")
    endif()
    list(APPEND pairs "${CMAKE_MATCH_1}=${file}")
    list(APPEND files "${file}")
  endforeach()
  string(REPLACE ";" "|" pairs_arg "${pairs}")
  add_custom_command(
    OUTPUT "${out_header}" "${out_source}"
    COMMAND "${CMAKE_COMMAND}" "-DNAMESPACE=${namespace}" "-DHEADER=${out_header}"
            "-DSOURCE=${out_source}" "-DPAIRS=${pairs_arg}" -P "${_EMBED_SCRIPT}"
    DEPENDS ${files} "${_EMBED_SCRIPT}"
    COMMENT "Embedding ${header}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out_source}" "${out_header}")
  target_include_directories(${target} PUBLIC "${out_dir}")
endfunction()
