# What the records of packaging/targets.cmake give outside a build, with no
# build folder:
#
#   cmake -P packaging/query.cmake packages       the Debian packages that they need, one a line
#   cmake -P packaging/query.cmake architectures  the foreign architectures of those packages
#   cmake -P packaging/query.cmake docs           writes the table of targets into docs/release.md
#   cmake -D version=V -D record=NAME -P packaging/query.cmake check-docs
#       checks that table, that the users' table of downloads names every
#       download of version V and no other, and that the users' doc names
#       no file of a release but those and the record NAME
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/target.cmake)
get_filename_component(root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# The docs that show the records: the one whose table of targets is made
# from them, between its two marker lines, and the one whose first table
# after the line that holds the heading is the users' table of downloads.
set(targets_doc docs/release.md)
set(targets_begin "<!-- The table of targets, which `cmake -P packaging/query.cmake docs` writes from packaging/targets.cmake -->")
set(targets_end "<!-- end of the table of targets -->")
set(downloads_doc README.md)
set(downloads_heading "Which download?")

# Writes the table of targets, one row a record, into out.
function(targets_table out)
  set(table "| target | kind | toolchain | linked | run | download | hardening | for |\n")
  string(APPEND table "|---|---|---|---|---|---|---|---|\n")
  foreach(name IN LISTS ballon_targets)
    ballon_record(${name} "<version>")
    set(run "${t_RUN}")
    if(t_CPU)
      string(APPEND run ", CPU ${t_CPU}")
    endif()
    if(t_DOWNLOAD)
      set(t_DOWNLOAD "`${t_DOWNLOAD}`")
    endif()
    list(JOIN t_HARDENING " " hardening)
    string(APPEND table "| ${name} | ${t_KIND} | `cmake/${t_TOOLCHAIN}.cmake` | ${t_LINK} | ${run} | ${t_DOWNLOAD} "
      "| ${hardening} | ${t_ABOUT} |\n")
  endforeach()
  set(${out} "${table}" PARENT_SCOPE)
endfunction()

# Splits the targets' doc into what comes before the table, the table, and
# what follows it.
function(read_targets_doc before table after)
  file(READ ${root}/${targets_doc} text)
  string(FIND "${text}" "${targets_begin}\n" begin)
  string(FIND "${text}" "${targets_end}\n" end)
  if(begin LESS 0 OR end LESS begin)
    message(FATAL_ERROR "${targets_doc} lacks the marker lines of its table of targets:\n${targets_begin}\n${targets_end}")
  endif()
  string(LENGTH "${targets_begin}\n" length)
  math(EXPR begin "${begin} + ${length}")
  math(EXPR length "${end} - ${begin}")
  string(SUBSTRING "${text}" 0 ${begin} head)
  string(SUBSTRING "${text}" ${begin} ${length} body)
  string(SUBSTRING "${text}" ${end} -1 tail)
  set(${before} "${head}" PARENT_SCOPE)
  set(${table} "${body}" PARENT_SCOPE)
  set(${after} "${tail}" PARENT_SCOPE)
endfunction()

# On standard output, for a shell to read: message() writes to standard error.
function(print text)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${text}")
endfunction()

math(EXPR last "${CMAKE_ARGC} - 1")
set(what "${CMAKE_ARGV${last}}") # the last word, after any -D
if(what STREQUAL "packages")
  ballon_record_packages(packages PACKAGES)
  list(JOIN packages "\n" packages)
  print("${packages}")
elseif(what STREQUAL "architectures")
  ballon_record_architectures(architectures)
  list(JOIN architectures "\n" architectures)
  print("${architectures}")
elseif(what STREQUAL "docs")
  targets_table(table)
  read_targets_doc(before old after)
  file(WRITE ${root}/${targets_doc} "${before}${table}${after}")
elseif(what STREQUAL "check-docs")
  set(failures "")
  targets_table(table)
  read_targets_doc(before old after)
  if(NOT old STREQUAL table)
    string(APPEND failures "${targets_doc}: its table of targets is not the records': "
      "`cmake -P packaging/query.cmake docs` writes it as they say, `git diff` then shows how it differed\n")
  endif()

  # The users' table: the lines of the first table after the heading.
  file(STRINGS ${root}/${downloads_doc} lines)
  set(state heading)
  set(named "")
  foreach(line IN LISTS lines)
    string(FIND "${line}" "${downloads_heading}" at)
    if(state STREQUAL "heading" AND at GREATER_EQUAL 0)
      set(state table)
    elseif(state STREQUAL "table" AND line MATCHES "^\\|")
      set(state rows)
    elseif(state STREQUAL "rows" AND NOT line MATCHES "^\\|")
      break()
    endif()
    if(state STREQUAL "rows")
      string(REGEX MATCHALL "ballon[-_]jaune[-_][^` |]*" names "${line}")
      list(APPEND named ${names})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES named)
  set(shipped "")
  foreach(name IN LISTS ballon_targets)
    ballon_record(${name} "${version}")
    if(t_DOWNLOAD)
      list(APPEND shipped ${t_DOWNLOAD})
      if(NOT t_DOWNLOAD IN_LIST named)
        string(APPEND failures "${downloads_doc}'s table \"${downloads_heading}\" does not name ${t_DOWNLOAD}\n")
      endif()
    endif()
  endforeach()
  foreach(name IN LISTS named)
    if(NOT name IN_LIST shipped)
      string(APPEND failures "${downloads_doc}'s table \"${downloads_heading}\" names ${name}, which no record ships\n")
    endif()
  endforeach()
  # Anywhere else, a name of another version's file or of none.
  file(READ ${root}/${downloads_doc} text)
  string(REGEX MATCHALL "ballon[-_]jaune[-_][0-9][^` |]*\\.(deb|tar\\.gz|zip|html|txt)" mentioned "${text}")
  list(REMOVE_DUPLICATES mentioned)
  foreach(name IN LISTS mentioned)
    if(NOT name IN_LIST shipped AND NOT name STREQUAL record)
      string(APPEND failures "${downloads_doc} names ${name}, which this release does not make\n")
    endif()
  endforeach()
  if(failures)
    print("${failures}")
    message(FATAL_ERROR "the docs do not follow the records")
  endif()
  list(LENGTH shipped n)
  print("${targets_doc}: the records' table of targets; ${downloads_doc}: all ${n} downloads")
else()
  message(FATAL_ERROR "usage: cmake [-D version=V -D record=NAME] -P packaging/query.cmake "
    "packages|architectures|docs|check-docs")
endif()
