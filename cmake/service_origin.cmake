# orvelane_check_service_origin(<out-var> <origin>)
#
# Checks the origin of the school-management service as a user gives it
# (ORVELANE_SERVICE_ORIGIN) and sets <out-var> to the origin that the program
# is built against: the same text with a single trailing "/" dropped, so that
# joining it with "/tarvin/" gives one slash. Anything else stops the configure
# step: the address is compiled into the program, and the URL parser at run
# time takes much that the web engine cannot open (an empty host, a blank in a
# host, other schemes, "[:]", "999.1.1.1"), so the host is held here to what
# both take as written: an IPv4 address, an IPv6 address, or a name of DNS
# labels. Nor does it keep what the web engine parses but will not open: a
# port that it never connects to, the host 0.0.0.0, or xn-- labels that are no
# valid internationalised name.
#
# A name with xn-- labels is checked by a small program that the configure
# step builds with ICU, as the engine reads it (host_name_check.c). The
# variable ORVELANE_HOST_NAME_CHECK can name one already built, which a
# script (cmake -P), where nothing can be built, must.

# The shell's local app host, from its plain-web origin among the shell's names.
set(_orvelane_shell_names "${CMAKE_CURRENT_LIST_DIR}/../shell/core/names.h")
file(STRINGS "${_orvelane_shell_names}" _orvelane_local_web_origin REGEX "kLocalWebOrigin = \"")
if(NOT _orvelane_local_web_origin MATCHES "\"https?://([^\":/]+)\"")
  message(FATAL_ERROR "The local app origin kLocalWebOrigin is not in ${_orvelane_shell_names}")
endif()
string(TOLOWER "${CMAKE_MATCH_1}" _orvelane_local_app_host)
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_orvelane_shell_names}")
endif()

# The ports that the web engine never connects to, whatever the scheme: the
# "bad ports" of the Fetch standard, which it follows.
set(_orvelane_bad_ports
    1 7 9 11 13 15 17 19 20 21 22 23 25 37 42 43 53 69 77 79 87 95 101 102 103 104 109 110 111 113 115 117
    119 123 135 137 139 143 161 179 389 427 465 512 513 514 515 526 530 531 532 540 548 554 556 563 587 601
    636 989 990 993 995 1719 1720 1723 2049 3659 4045 4190 5060 5061 6000 6566 6665 6666 6667 6668 6669 6679
    6697 10080)

set(_orvelane_host_name_check_source "${CMAKE_CURRENT_LIST_DIR}/host_name_check.c")

# Four decimal numbers from 0 to 255. No leading zero: the web engine would
# read "010" as octal, another address than the one written.
set(_orvelane_octet "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])")
set(_orvelane_ipv4 "${_orvelane_octet}[.]${_orvelane_octet}[.]${_orvelane_octet}[.]${_orvelane_octet}")
set(_orvelane_h16 "[0-9A-Fa-f][0-9A-Fa-f]?[0-9A-Fa-f]?[0-9A-Fa-f]?")
set(_orvelane_groups "${_orvelane_h16}(:${_orvelane_h16})*")

# Sets <out> to whether <text> is an IPv6 address by the URI grammar (RFC 3986):
# eight groups of one to four hexadecimal digits, the last two of which may be
# an IPv4 address, with at most one "::" standing for one or more zero groups.
function(_orvelane_is_ipv6 out text)
  set(${out} FALSE PARENT_SCOPE)
  if(NOT text MATCHES "^[0-9A-Fa-f:.]+$")  # nothing else, a ";" least of all: it would split the text here
    return()
  endif()
  set(groups "${text}")
  if(text MATCHES "^(.*:)([^:]*[.][^:]*)$")
    set(head "${CMAKE_MATCH_1}")
    if(NOT CMAKE_MATCH_2 MATCHES "^${_orvelane_ipv4}$")
      return()
    endif()
    set(groups "${head}0:0")
  endif()
  string(FIND "${groups}" "::" at)
  if(at EQUAL -1)
    set(sides "${groups}")
    set(most 8)
  else()
    string(SUBSTRING "${groups}" 0 ${at} left)
    math(EXPR at "${at} + 2")
    string(SUBSTRING "${groups}" ${at} -1 right)
    set(sides "${left}" "${right}")
    set(most 7)
  endif()
  set(count 0)
  foreach(side IN LISTS sides)
    if(side STREQUAL "" AND NOT at EQUAL -1)
      continue()
    endif()
    if(NOT side MATCHES "^${_orvelane_groups}$")
      return()
    endif()
    string(REGEX REPLACE "[^:]" "" colons "${side}")
    string(LENGTH "${colons}" colons)
    math(EXPR count "${count} + ${colons} + 1")
  endforeach()
  if((at EQUAL -1 AND count EQUAL 8) OR (NOT at EQUAL -1 AND count LESS_EQUAL 7))
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# Sets <out> to the path of the program that checks a name with xn-- labels,
# built into the build tree each time that one is needed, so that it reads
# names with the system's ICU of the day, as the engine does.
function(_orvelane_host_name_check out)
  if(ORVELANE_HOST_NAME_CHECK)
    set(${out} "${ORVELANE_HOST_NAME_CHECK}" PARENT_SCOPE)
    return()
  endif()
  if(CMAKE_SCRIPT_MODE_FILE)
    message(FATAL_ERROR "Checking xn-- labels in a script needs ORVELANE_HOST_NAME_CHECK, a host_name_check program")
  endif()
  set(check "${CMAKE_BINARY_DIR}/CMakeFiles/orvelane_host_name_check")
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc)
  try_compile(built SOURCES "${_orvelane_host_name_check_source}" NO_CACHE LINK_LIBRARIES PkgConfig::ICU
              OUTPUT_VARIABLE log COPY_FILE "${check}")
  if(NOT built)
    message(FATAL_ERROR "Cannot build the check of xn-- labels (${_orvelane_host_name_check_source}):\n${log}")
  endif()
  set(${out} "${check}" PARENT_SCOPE)
endfunction()

# Sets <out> to the reason why <host> is no host the program opens as written,
# or to "" when it is one.
function(_orvelane_host_reason out host)
  string(ASCII 1 first)
  string(ASCII 127 last)
  set(label "[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?")
  set(other "has a host other than an IPv4 address, a bracketed IPv6 address or a name of DNS labels \
(letters, digits and \"-\" inside, 1 to 63 characters each) joined by dots, 253 characters at most")
  string(TOLOWER "${host}" lower)
  string(REGEX REPLACE "[.]$" "" lower "${lower}")
  set(reason "")
  if(host STREQUAL "")
    set(reason "has no host")
  elseif(NOT host MATCHES "^[${first}-${last}]*$")
    set(reason "has a host with characters beyond ASCII: write the host in ASCII, a name in its xn-- form \
(for example xn--cole-9oa.example for école.example)")
  elseif(lower STREQUAL _orvelane_local_app_host)
    set(reason "names the local app host ${_orvelane_local_app_host}, under which the program serves its own \
pages; the service is never there")
  elseif(host MATCHES "^\\[(.*)\\]$")
    _orvelane_is_ipv6(ipv6 "${CMAKE_MATCH_1}")
    if(NOT ipv6)
      set(reason "has a bracketed host that is not an IPv6 address")
    endif()
  elseif(host MATCHES "(^|[.])([0-9]+|0[Xx][0-9A-Fa-f]*)$")
    # The web engine reads a host that ends in a number as an IPv4 address.
    if(NOT host MATCHES "^${_orvelane_ipv4}$")
      set(reason "has a host that ends in a number but is not an IPv4 address of four numbers from 0 to 255 \
(without leading zeros)")
    elseif(host STREQUAL "0.0.0.0")  # the rest of 0.0.0.0/8 it opens
      set(reason "has the host 0.0.0.0, which the web engine refuses to open")
    endif()
  elseif(NOT host MATCHES "^${label}([.]${label})*$")
    set(reason "${other}")
  else()
    string(LENGTH "${host}" length)
    string(REPLACE "." ";" labels "${host}")
    foreach(one IN LISTS labels)
      string(LENGTH "${one}" label_length)
      if(label_length GREATER 63 OR length GREATER 253)
        set(reason "${other}")
      endif()
    endforeach()
    if(reason STREQUAL "" AND lower MATCHES "(^|[.])xn--")
      _orvelane_host_name_check(check)
      execute_process(COMMAND "${check}" "${host}" RESULT_VARIABLE result ERROR_VARIABLE error)
      if(result EQUAL 1)
        set(reason "has a host whose xn-- labels are not a valid internationalised name, which the web engine \
cannot open")
      elseif(NOT result EQUAL 0)
        message(FATAL_ERROR "Cannot check the xn-- labels of ORVELANE_SERVICE_ORIGIN with ${check}: ${result} ${error}")
      endif()
    endif()
  endif()
  set(${out} "${reason}" PARENT_SCOPE)
endfunction()

function(orvelane_check_service_origin out origin)
  set(form "it takes the form http://host or https://host, with an optional :port \
and nothing after it (no user, path, query or fragment), for example https://scolaire.orvelane.fr")
  set(reason "")
  set(text "${origin}")
  if(origin MATCHES "^([Hh][Tt][Tt][Pp][Ss]?://)([^/?#]*)(.*)$")
    set(authority "${CMAKE_MATCH_2}")
    set(after "${CMAKE_MATCH_3}")
    if(after STREQUAL "/")
      set(after "")
      set(text "${CMAKE_MATCH_1}${authority}")
    endif()
    # The host, then the port: a bracketed address holds colons itself.
    if(authority MATCHES "^(\\[[^]]*\\])(.*)$")
      set(host "${CMAKE_MATCH_1}")
      set(has_port "${CMAKE_MATCH_2}")
    else()
      string(FIND "${authority}" ":" colon)
      string(SUBSTRING "${authority}" 0 ${colon} host)
      set(has_port "")
      if(colon GREATER -1)
        string(SUBSTRING "${authority}" ${colon} -1 has_port)
      endif()
    endif()
    if(has_port MATCHES "^:(.*)$")
      set(port "${CMAKE_MATCH_1}")
    elseif(NOT has_port STREQUAL "")
      set(host "${authority}")  # brackets followed by something other than a port
      set(has_port "")
    endif()
  endif()
  if(NOT text MATCHES "^[Hh][Tt][Tt][Pp][Ss]?://")
    set(reason "does not begin with http:// or https://")
  elseif(authority MATCHES "@")
    set(reason "carries user information")
  elseif(after MATCHES "#")
    set(reason "carries a fragment")
  elseif(after MATCHES "[?]")
    set(reason "carries a query")
  elseif(NOT after STREQUAL "")
    set(reason "carries a path")
  else()
    _orvelane_host_reason(reason "${host}")
    if(reason STREQUAL "" AND has_port)
      list(FIND _orvelane_bad_ports "${port}" bad)
      if(NOT port MATCHES "^[1-9][0-9]?[0-9]?[0-9]?[0-9]?$" OR port GREATER 65535)
        set(reason "has a port other than a number from 1 to 65535")
      elseif(bad GREATER -1)
        set(reason "has the port ${port}, one that the web engine refuses to connect to")
      endif()
    endif()
  endif()

  if(NOT reason STREQUAL "")
    message(FATAL_ERROR "ORVELANE_SERVICE_ORIGIN \"${origin}\" ${reason}; ${form}.")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
