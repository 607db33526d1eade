# Copies the downloads named in `files` into `dir`, in place of those that
# an earlier release listed in its SHA256SUMS there (and nothing else), and
# writes SHA256SUMS over them in the form that `sha256sum -c` reads.
#
#   cmake -D dir=DIR -D "files=FILE;FILE..." -P sums.cmake
if(EXISTS ${dir}/SHA256SUMS)
  file(STRINGS ${dir}/SHA256SUMS lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-f]+  ([^/]+)$")
      file(REMOVE ${dir}/${CMAKE_MATCH_1})
    endif()
  endforeach()
  file(REMOVE ${dir}/SHA256SUMS)
endif()
file(MAKE_DIRECTORY ${dir})
set(names "")
foreach(file IN LISTS files)
  get_filename_component(name ${file} NAME)
  file(COPY_FILE ${file} ${dir}/${name})
  list(APPEND names ${name})
endforeach()
list(SORT names)
set(sums "")
foreach(name IN LISTS names)
  file(SHA256 ${dir}/${name} hash)
  string(APPEND sums "${hash}  ${name}\n")
endforeach()
file(WRITE ${dir}/SHA256SUMS "${sums}")
