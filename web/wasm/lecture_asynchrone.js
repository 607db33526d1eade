// Linked into the program's own script (web/wasm/wasm.cmake, --js-library): the
// program's reads of a file whose device has a `lireAsync`, ballon.BMP on
// the page, wait for the file's bytes to come (Asyncify), so that they go
// straight into the program's buffer as the browser reads them. Every other
// read is Emscripten's own.
mergeInto(LibraryManager.library, {
  fd_read__deps: ["$SYSCALLS", "$Asyncify"],
  fd_read__sig: "iiiii",
  fd_read: function (fd, iov, iovcnt, pnum) {
    var stream = SYSCALLS.getStreamFromFD(fd);
    var lire = stream.stream_ops.lireAsync;
    if (!lire) {
      var num = SYSCALLS.doReadv(stream, iov, iovcnt);
      HEAP32[pnum >> 2] = num;
      return 0;
    }
    return Asyncify.handleSleep(function (reprendre) {
      // Each buffer of the read as [address, length].
      var cibles = [];
      for (var i = 0; i < iovcnt; i++) cibles.push([HEAP32[(iov + 8 * i) >> 2], HEAP32[(iov + 8 * i + 4) >> 2]]);
      lire(stream.position, cibles).then(function (n) {
        stream.position += n;
        HEAP32[pnum >> 2] = n;
        reprendre(0);
      }, function () {
        reprendre({{{ cDefine("EIO") }}});
      });
    });
  },
});
