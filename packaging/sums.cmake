# Copies the downloads named in `files` into `dir`, replacing the ones an
# earlier release left there, and writes SHA256SUMS over them in the form
# that `sha256sum -c SHA256SUMS` reads.
#
#   cmake -D dir=DIR -D "files=FILE;FILE..." -P sums.cmake
file(GLOB old ${dir}/*.deb ${dir}/*.tar.gz ${dir}/*.zip ${dir}/SHA256SUMS)
if(old)
  file(REMOVE ${old})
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
